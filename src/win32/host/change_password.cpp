#include "host/change_password.h"

// Placeholder until the password change arrives: does nothing.
void ChangePassword(HWND) {}
