; The Windows installer of Vermix2001, for makensis. The release script
; passes the version and the files:
;   makensis -DVERSION=1.0.0 -DSCR_X86=... -DSCR_X64=... -DICON=...
;            -DSIZE_X86_KB=... -DSIZE_X64_KB=... -DOUTFILE=... vermix2001.nsi
;
; The screen-saver list of the display settings looks in the system folder:
; on 64-bit Windows the 64-bit saver goes into System32 (file-system
; redirection off, as this installer is a 32-bit program) and the 32-bit one
; into SysWOW64; on 32-bit Windows the 32-bit one into System32. The
; uninstaller lives in the program folder and is registered with
; Add/Remove Programs. The saver's own settings
; (HKCU\Software\Quillmarsh\ScreenSavers\Vermix) are the user's data: neither
; the installer nor the uninstaller touches them.

!include MUI2.nsh
!include LogicLib.nsh
!include x64.nsh
!include WinVer.nsh

!define PRODUCT "Vermix2001"
!define PUBLISHER "Vermix2001 team"
!define WEBSITE "https://vermix2001.example/"
!define SAVER "vermix2001.scr"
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
VIAddVersionKey "LegalCopyright" "2026 ${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Open the screen saver settings"
!define MUI_FINISHPAGE_RUN_FUNCTION OpenScreenSaverSettings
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

Function .onInit
  !insertmacro ChooseViews
  ${If} ${RunningX64}
    StrCpy $INSTDIR "$PROGRAMFILES64\${PRODUCT}"
  ${EndIf}
FunctionEnd

Function un.onInit
  !insertmacro ChooseViews
FunctionEnd

Section "Vermix2001 screen saver" SecSaver
  SectionIn RO
  ${If} ${RunningX64}
    ${DisableX64FSRedirection}
    SetOutPath "$WINDIR\System32"
    File "/oname=${SAVER}" "${SCR_X64}"
    ${EnableX64FSRedirection}
    SetOutPath "$WINDIR\SysWOW64"
    File "/oname=${SAVER}" "${SCR_X86}"
    IntOp $0 ${SIZE_X64_KB} + ${SIZE_X86_KB}
  ${Else}
    SetOutPath "$SYSDIR"
    File "/oname=${SAVER}" "${SCR_X86}"
    StrCpy $0 ${SIZE_X86_KB}
  ${EndIf}

  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "${WEBSITE}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$SaverPath,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Make Vermix2001 the active screen saver" SecActivate
  WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "$SaverPath"
  WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" "1"
  System::Call "user32::SystemParametersInfo(i ${SPI_SETSCREENSAVEACTIVE}, i 1, i 0, i ${SPIF_STORE_AND_TELL})"
SectionEnd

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

; Sets $R0 to 1 when the path in $R1 names the file $R2: the same text
; (any case), or the same file in its short 8.3 form, as the display
; settings may have written it. Both must still exist for the second test.
Function un.SameFile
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

Section "Uninstall"
  ; The screen saver setting is cleared only while it still names one of
  ; this product's files; a saver chosen since stays chosen.
  ReadRegStr $R1 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ClearErrors
  StrCpy $R5 0
  ${If} ${RunningX64}
    ${DisableX64FSRedirection}
    StrCpy $R2 "$WINDIR\System32\${SAVER}"
    Call un.SameFile
    IntOp $R5 $R5 | $R0
    ${EnableX64FSRedirection}
    StrCpy $R2 "$WINDIR\SysWOW64\${SAVER}"
    Call un.SameFile
    IntOp $R5 $R5 | $R0
  ${Else}
    StrCpy $R2 "$SYSDIR\${SAVER}"
    Call un.SameFile
    IntOp $R5 $R5 | $R0
  ${EndIf}
  ${If} $R5 == 1
    DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
    System::Call "user32::SystemParametersInfo(i ${SPI_SETSCREENSAVEACTIVE}, i 0, i 0, i ${SPIF_STORE_AND_TELL})"
  ${EndIf}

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
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
