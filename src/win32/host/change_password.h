// Run mode ChangePassword: the system's password-change dialog for the
// screen-saver password provider.
#pragma once

#include <windows.h>

void ChangePassword(HWND parent);
