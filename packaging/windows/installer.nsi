; The Windows installer of Korvath 2 Editor: for the current user, without administrator rights,
; with a Start-menu entry and an uninstaller; the .slf and .sti file types open in the editor only
; when the user ticks it (never under /S). scripts/build-windows.sh makes it from the portable
; folder:  makensis -DVERSION=1.1.0 -DSOURCE=FOLDER -DFILES=files.nsh -DICON=k2.ico -DOUTFILE=SETUP.exe installer.nsi
; FILES lists the folder's files as the install's File and the uninstall's Delete lines, so that the
; uninstaller removes exactly what was installed and nothing a user put beside it.
; /FILETYPES ticks the file types' box, for a silent install that wants them.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh

!define PRODUCT "Korvath 2 Editor"
!define KEY "Korvath2Editor"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${KEY}"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${KEY}"
InstallDirRegKey HKCU "Software\${KEY}" "InstallDir"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1049 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1049 "FileDescription" "Установка ${PRODUCT}"
VIAddVersionKey /LANG=1049 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "LegalCopyright" "GNU GPL 3.0 или более поздней версии"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\k2editor.exe"
!insertmacro MUI_PAGE_LICENSE "${SOURCE}\LICENSE.txt"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

Section "${PRODUCT}" SecProgram
  SectionIn RO
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  !define K2_INSTALL
  !include "${FILES}"
  !undef K2_INSTALL
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\k2editor.exe"
  WriteRegStr HKCU "Software\${KEY}" "InstallDir" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\k2editor.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Off unless ticked: a silent install takes the defaults and leaves the file types alone.
Section /o "Открывать файлы .slf и .sti в редакторе" SecTypes
  WriteRegStr HKCU "Software\Classes\${KEY}.slf" "" "Архив Korvath 2"
  WriteRegStr HKCU "Software\Classes\${KEY}.slf\DefaultIcon" "" "$INSTDIR\k2editor.exe,0"
  WriteRegStr HKCU "Software\Classes\${KEY}.slf\shell\open\command" "" '"$INSTDIR\k2editor.exe" "%1"'
  WriteRegStr HKCU "Software\Classes\${KEY}.sti" "" "Изображение Korvath 2"
  WriteRegStr HKCU "Software\Classes\${KEY}.sti\DefaultIcon" "" "$INSTDIR\k2editor.exe,0"
  WriteRegStr HKCU "Software\Classes\${KEY}.sti\shell\open\command" "" '"$INSTDIR\k2editor.exe" "%1"'
  WriteRegStr HKCU "Software\Classes\.slf" "" "${KEY}.slf"
  WriteRegStr HKCU "Software\Classes\.sti" "" "${KEY}.sti"
  WriteRegStr HKCU "Software\${KEY}" "FileTypes" "1"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

Function .onInit
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/FILETYPES" $R1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecTypes}
  ${EndIf}
FunctionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} "Редактор, k2tool, лицензии и исходный код."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecTypes} "Двойной щелчок по архиву SLF или изображению STI откроет его в редакторе."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; A file type is given back only where it is still ours: another program may have taken it since.
!macro K2_FORGET_TYPE EXT
  ReadRegStr $0 HKCU "Software\Classes\.${EXT}" ""
  ${If} $0 == "${KEY}.${EXT}"
    DeleteRegKey HKCU "Software\Classes\.${EXT}"
  ${EndIf}
  DeleteRegKey HKCU "Software\Classes\${KEY}.${EXT}"
!macroend

Section "Uninstall"
  SetShellVarContext current
  !define K2_UNINSTALL
  !include "${FILES}"
  !undef K2_UNINSTALL
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  ReadRegStr $1 HKCU "Software\${KEY}" "FileTypes"
  ${If} $1 == "1"
    !insertmacro K2_FORGET_TYPE slf
    !insertmacro K2_FORGET_TYPE sti
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
  ${EndIf}
  DeleteRegKey HKCU "Software\${KEY}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
