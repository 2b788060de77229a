// Window and dialog procedures as tables of short handlers: each message the
// procedure cares about names one function, and everything else goes to the
// procedure's default (DefWindowProc, the host's, or a dialog's FALSE).
#pragma once

#include <windows.h>

#include <cstddef>

// Result is LRESULT for a window procedure and INT_PTR for a dialog's.
template <typename Result>
struct MessageHandler {
    UINT message;
    Result (*handle)(HWND, WPARAM, LPARAM);
};

// The handler for `message` in `table`, or null.
template <typename Result, std::size_t N>
const MessageHandler<Result>* FindHandler(const MessageHandler<Result> (&table)[N], UINT message) {
    for (const MessageHandler<Result>& handler : table) {
        if (handler.message == message) return &handler;
    }
    return nullptr;
}

// A dialog procedure made from a table: FALSE for any message without a
// handler.
template <const auto& Table>
INT_PTR CALLBACK TableDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    const MessageHandler<INT_PTR>* handler = FindHandler(Table, message);
    return handler != nullptr ? handler->handle(dialog, wParam, lParam) : FALSE;
}
