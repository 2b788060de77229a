// A stand-in for the 95/98 password control-panel library. Its
// VerifyScreenSavePwd answers what the test wrote into the file named by
// VERMIX_PASSWORD_ANSWER ("1": right password, anything else or no file:
// wrong) and appends one line to the file named by VERMIX_PASSWORD_LOG for
// every question, so that the test can count them.
#include <windows.h>

#include <cstdio>

namespace {

bool ReadAnswer() {
    char path[MAX_PATH] = {};
    if (GetEnvironmentVariableA("VERMIX_PASSWORD_ANSWER", path, MAX_PATH) == 0) return false;
    FILE* in = std::fopen(path, "r");
    if (in == nullptr) return false;
    const int first = std::fgetc(in);
    std::fclose(in);
    return first == '1';
}

void LogQuestion(HWND window, bool answer) {
    char path[MAX_PATH] = {};
    if (GetEnvironmentVariableA("VERMIX_PASSWORD_LOG", path, MAX_PATH) == 0) return;
    if (FILE* out = std::fopen(path, "a")) {
        std::fprintf(out, "asked window=%lld answer=%d\n", static_cast<long long>(reinterpret_cast<INT_PTR>(window)),
                     answer ? 1 : 0);
        std::fclose(out);
    }
}

}  // namespace

extern "C" __declspec(dllexport) BOOL WINAPI VerifyScreenSavePwd(HWND window) {
    const bool answer = ReadAnswer();
    LogQuestion(window, answer);
    return answer ? TRUE : FALSE;
}
