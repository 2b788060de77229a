#include "vermix2001/run_modes.h"

// Filled in with the saver window.
void RunPreview(HINSTANCE, HWND, const vermix::SaverSettings&) {}
void RunSaver(HINSTANCE, const vermix::SaverSettings&) {}
