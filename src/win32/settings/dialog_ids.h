// Resource names and control ids shared by the dialog templates (compiled by
// windres, hence plain macros) and the dialog procedures. Each option has
// its own hundred: 1xx background, 2xx speed, 3xx sound; the texts have 7xx,
// each its own number.
#pragma once

#define VERMIX_ICON_ID 100

#define IDC_ABOUT 991
#define IDC_WEB 3

#define IDC_DESKTOP 101
#define IDC_BLACK 102
#define IDC_NORMAL 201
#define IDC_TURBO 202
#define IDC_SOUND_ON 301
#define IDC_SOUND_OFF 302

#define IDC_VERSION_TEXT 701
#define IDC_BACKGROUND_LABEL 702
#define IDC_SPEED_LABEL 703
#define IDC_SOUND_LABEL 704
#define IDC_ABOUT_TEXT 705  // both lines of the about box's text

#define VERMIX_NAME_STRING 1
