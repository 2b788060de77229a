; The Windows installer of Vermix2001, for makensis. The release script
; passes the version, the files, their sizes in KiB (rounded up) and the
; maker's web address:
;   makensis -DVERSION=1.0.0 -DWEBSITE=https://... -DSCR_X86=... -DSCR_X64=...
;            -DLICENSE_FILE=... -DICON=... -DSIZE_X86_KB=... -DSIZE_X64_KB=...
;            -DSIZE_LICENSE_KB=... -DOUTFILE=... vermix2001.nsi
;
; The screen-saver list of the display settings looks in the system folder:
; on 64-bit Windows the 64-bit saver goes into System32 (file-system
; redirection off, as this installer is a 32-bit program) and the 32-bit one
; into SysWOW64; on 32-bit Windows the 32-bit one into System32. The
; uninstaller and the licence live in the program folder, and the
; uninstaller is registered with Add/Remove Programs. The saver's own
; settings (HKCU\Software\Quillmarsh\ScreenSavers\Vermix) are the user's data:
; neither the installer nor the uninstaller touches them.
;
; Making Vermix2001 the active saver replaces the user's choice, so the
; installer first notes the saver and ScreenSaveActive as they were, and
; the uninstaller puts them back while Vermix2001 is still the active one.

!include MUI2.nsh
!include LogicLib.nsh
!include x64.nsh
!include WinVer.nsh

!define PRODUCT "Vermix2001"
!define PUBLISHER "Vermix2001 team"
!define SAVER "vermix2001.scr"
; What the installer noted of the user's screen saver before making
; Vermix2001 the active one; the uninstaller reads it and removes it.
!define MEMORY_PARENT "Software\Vermix2001"
!define MEMORY_KEY "${MEMORY_PARENT}\Installer"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define DESKTOP_KEY "Control Panel\Desktop"
!define SPI_SETSCREENSAVEACTIVE 17
; SPIF_UPDATEINIFILE | SPIF_SENDWININICHANGE: store it and tell every window.
!define SPIF_STORE_AND_TELL 3

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\${PRODUCT}"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Copyright (c) 2026 The Vermix2001 authors. MIT License."

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_COMPONENTSPAGE_NODESC
; Cancel asks before it quits, in the installer and the uninstaller.
!define MUI_ABORTWARNING
!define MUI_UNABORTWARNING
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Open the screen saver settings"
!define MUI_FINISHPAGE_RUN_FUNCTION OpenScreenSaverSettings
!define MUI_FINISHPAGE_LINK "${WEBSITE}"
!define MUI_FINISHPAGE_LINK_LOCATION "${WEBSITE}"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENSE_FILE}"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Where the system runs the saver from: the file SCRNSAVE.EXE names.
Var SaverPath

!macro ChooseViews
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
  StrCpy $SaverPath "$SYSDIR\${SAVER}"
!macroend

Function un.onInit
  !insertmacro ChooseViews
FunctionEnd

Section "Vermix2001 screen saver" SecSaver
  SectionIn RO
  ; Bytes of every file installed, for Add/Remove Programs.
  StrCpy $R8 0
  ${If} ${RunningX64}
    ${DisableX64FSRedirection}
    SetOutPath "$WINDIR\System32"
    File "/oname=${SAVER}" "${SCR_X64}"
    StrCpy $R9 "$WINDIR\System32\${SAVER}"
    Call AddFileSize
    ${EnableX64FSRedirection}
    StrCpy $R7 "$WINDIR\SysWOW64"
  ${Else}
    StrCpy $R7 "$SYSDIR"
  ${EndIf}
  ; One File line for the 32-bit saver, so that it is stored and counted once.
  SetOutPath "$R7"
  File "/oname=${SAVER}" "${SCR_X86}"
  StrCpy $R9 "$R7\${SAVER}"
  Call AddFileSize

  SetOutPath "$INSTDIR"
  File "/oname=LICENSE.txt" "${LICENSE_FILE}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  StrCpy $R9 "$INSTDIR\LICENSE.txt"
  Call AddFileSize
  StrCpy $R9 "$INSTDIR\uninstall.exe"
  Call AddFileSize
  IntOp $R8 $R8 + 1023
  IntOp $R8 $R8 / 1024

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "${WEBSITE}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$SaverPath,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $R8
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Make Vermix2001 the active screen saver" SecActivate
  Call RememberScreenSaver
  WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "$SaverPath"
  WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" "1"
  System::Call "user32::SystemParametersInfo(i ${SPI_SETSCREENSAVEACTIVE}, i 1, i 0, i ${SPIF_STORE_AND_TELL})"
SectionEnd

Function .onInit
  !insertmacro ChooseViews
  ; The components page shows what this system gets: makensis would count
  ; every File line of the section, for both kinds of Windows.
  ${If} ${RunningX64}
    StrCpy $INSTDIR "$PROGRAMFILES64\${PRODUCT}"
    IntOp $0 ${SIZE_X64_KB} + ${SIZE_X86_KB}
  ${Else}
    StrCpy $0 ${SIZE_X86_KB}
  ${EndIf}
  IntOp $0 $0 + ${SIZE_LICENSE_KB}
  SectionSetSize ${SecSaver} $0
FunctionEnd

; Adds the size in bytes of the file $R9 to $R8.
Function AddFileSize
  FileOpen $0 "$R9" r
  FileSeek $0 0 END $1
  FileClose $0
  IntOp $R8 $R8 + $1
FunctionEnd

; Notes the user's screen saver and ScreenSaveActive as they are, each only
; if it is there, so that the uninstaller can put back exactly that. When
; Vermix2001 is already the active saver (an install over an earlier one),
; what the earlier install noted is kept: it is the user's own choice.
Function RememberScreenSaver
  ClearErrors
  ReadRegStr $R1 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${IfNot} ${Errors}
    Call IsOurSaver
    ${If} $R5 == 1
      Return
    ${EndIf}
  ${EndIf}
  DeleteRegKey HKCU "${MEMORY_KEY}"
  WriteRegDWORD HKCU "${MEMORY_KEY}" "Noted" 1
  ClearErrors
  ReadRegStr $R1 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${IfNot} ${Errors}
    WriteRegStr HKCU "${MEMORY_KEY}" "SCRNSAVE.EXE" "$R1"
  ${EndIf}
  ClearErrors
  ReadRegStr $R1 HKCU "${DESKTOP_KEY}" "ScreenSaveActive"
  ${IfNot} ${Errors}
    WriteRegStr HKCU "${MEMORY_KEY}" "ScreenSaveActive" "$R1"
  ${EndIf}
  ClearErrors
FunctionEnd

; The finish page's offer, in the interactive install only.
Function OpenScreenSaverSettings
  ${If} ${AtLeastWinVista}
    ${DisableX64FSRedirection}
    Exec '"$SYSDIR\control.exe" desk.cpl,,@screensaver'
    ${EnableX64FSRedirection}
  ${Else}
    Exec 'rundll32.exe shell32.dll,Control_RunDLL desk.cpl,,1'
  ${EndIf}
FunctionEnd

; The installer and the uninstaller each need these: NSIS keeps their
; functions apart (un. for the uninstaller's).
!macro OurSaverFunctions UN
; Sets $R0 to 1 when the path in $R1 names the file $R2: the same text
; (any case), or the same file in its short 8.3 form, as the display
; settings may have written it. Both must still exist for the second test.
Function ${UN}SameFile
  StrCpy $R0 0
  ${If} $R1 == $R2
    StrCpy $R0 1
  ${Else}
    GetFullPathName /SHORT $R3 $R1
    GetFullPathName /SHORT $R4 $R2
    ClearErrors
    ${If} $R3 != ""
    ${AndIf} $R3 == $R4
      StrCpy $R0 1
    ${EndIf}
  ${EndIf}
FunctionEnd

; Sets $R5 to 1 when the saver path in $R1 names one of this product's files.
Function ${UN}IsOurSaver
  StrCpy $R5 0
  ${If} ${RunningX64}
    ${DisableX64FSRedirection}
    StrCpy $R2 "$WINDIR\System32\${SAVER}"
    Call ${UN}SameFile
    IntOp $R5 $R5 | $R0
    ${EnableX64FSRedirection}
    StrCpy $R2 "$WINDIR\SysWOW64\${SAVER}"
    Call ${UN}SameFile
    IntOp $R5 $R5 | $R0
  ${Else}
    StrCpy $R2 "$SYSDIR\${SAVER}"
    Call ${UN}SameFile
    IntOp $R5 $R5 | $R0
  ${EndIf}
FunctionEnd
!macroend
!insertmacro OurSaverFunctions ""
!insertmacro OurSaverFunctions "un."

; Puts back the screen saver and ScreenSaveActive the installer noted, each
; as it was: its text, or no value at all.
Function un.RestoreScreenSaver
  ClearErrors
  ReadRegStr $R1 HKCU "${MEMORY_KEY}" "SCRNSAVE.EXE"
  ${If} ${Errors}
    DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${Else}
    WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "$R1"
  ${EndIf}
  ClearErrors
  ReadRegStr $R1 HKCU "${MEMORY_KEY}" "ScreenSaveActive"
  ${If} ${Errors}
    System::Call "user32::SystemParametersInfo(i ${SPI_SETSCREENSAVEACTIVE}, i 0, i 0, i ${SPIF_STORE_AND_TELL})"
    DeleteRegValue HKCU "${DESKTOP_KEY}" "ScreenSaveActive"
  ${Else}
    ; Windows reads any number but 0 as on.
    IntOp $R2 $R1 + 0
    ${If} $R2 != 0
      StrCpy $R2 1
    ${EndIf}
    System::Call "user32::SystemParametersInfo(i ${SPI_SETSCREENSAVEACTIVE}, i $R2, i 0, i ${SPIF_STORE_AND_TELL})"
    WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" "$R1"
  ${EndIf}
  ClearErrors
FunctionEnd

Section "Uninstall"
  ; The screen saver setting changes only while it still names one of this
  ; product's files; a saver chosen since stays chosen. It goes back to what
  ; the installer noted, or, with nothing noted, is cleared.
  ClearErrors
  ReadRegStr $R1 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ClearErrors
  Call un.IsOurSaver
  ${If} $R5 == 1
    ClearErrors
    ReadRegDWORD $R6 HKCU "${MEMORY_KEY}" "Noted"
    ${If} ${Errors}
      DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
      System::Call "user32::SystemParametersInfo(i ${SPI_SETSCREENSAVEACTIVE}, i 0, i 0, i ${SPIF_STORE_AND_TELL})"
    ${Else}
      Call un.RestoreScreenSaver
    ${EndIf}
  ${EndIf}
  DeleteRegKey HKCU "${MEMORY_KEY}"
  DeleteRegKey /ifempty HKCU "${MEMORY_PARENT}"

  ; A saver still running keeps its file until the next restart.
  ${If} ${RunningX64}
    ${DisableX64FSRedirection}
    Delete /REBOOTOK "$WINDIR\System32\${SAVER}"
    ${EnableX64FSRedirection}
    Delete /REBOOTOK "$WINDIR\SysWOW64\${SAVER}"
  ${Else}
    Delete /REBOOTOK "$SYSDIR\${SAVER}"
  ${EndIf}

  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
