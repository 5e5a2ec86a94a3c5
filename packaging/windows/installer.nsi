; The Windows installer of Korvath 2 Editor: for the current user, without administrator rights,
; with a Start-menu entry and an uninstaller; the .slf and .sti file types open in the editor only
; when the user ticks it (never under /S). scripts/build-windows.sh makes it from the portable
; folder:  makensis -DVERSION=1.1.0 -DSOURCE=FOLDER -DFILES=files.nsh -DICON=k2.ico -DOUTFILE=SETUP.exe installer.nsi
; FILES lists the folder's files as the install's File and the uninstall's Delete lines, so that the
; uninstaller removes exactly what was installed and nothing a user put beside it. The install also
; leaves that list in uninstall.lst, from which the next install, of whatever version, first removes
; what this one put there: a file the newer version no longer has goes with the upgrade.
; /FILETYPES ticks the file types' box, for a silent install that wants them.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include TextFunc.nsh
!include WordFunc.nsh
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
  Call RemovePreviousFiles
  SetOutPath "$INSTDIR"
  !define K2_INSTALL
  !include "${FILES}"
  !undef K2_INSTALL
  Call WriteFileList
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
; The type's earlier handler is kept in our own key for the uninstaller to give back, and the
; editor joins the type's "open with" list beside the programs already there.
!macro K2_TAKE_TYPE EXT NAME
  WriteRegStr HKCU "Software\Classes\${KEY}.${EXT}" "" "${NAME}"
  WriteRegStr HKCU "Software\Classes\${KEY}.${EXT}\DefaultIcon" "" "$INSTDIR\k2editor.exe,0"
  WriteRegStr HKCU "Software\Classes\${KEY}.${EXT}\shell\open\command" "" '"$INSTDIR\k2editor.exe" "%1"'
  ReadRegStr $0 HKCU "Software\Classes\.${EXT}" ""
  ; A reinstall finds the type ours already and keeps what the first install remembered.
  ${If} $0 != "${KEY}.${EXT}"
    WriteRegStr HKCU "Software\${KEY}" "Previous.${EXT}" "$0"
  ${EndIf}
  WriteRegStr HKCU "Software\Classes\.${EXT}" "" "${KEY}.${EXT}"
  WriteRegNone HKCU "Software\Classes\.${EXT}\OpenWithProgids" "${KEY}.${EXT}"
!macroend

Section /o "Открывать файлы .slf и .sti в редакторе" SecTypes
  !insertmacro K2_TAKE_TYPE slf "Архив Korvath 2"
  !insertmacro K2_TAKE_TYPE sti "Изображение Korvath 2"
  WriteRegStr HKCU "Software\${KEY}" "FileTypes" "1"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

; Removes what the previous install listed in uninstall.lst (files, then folders marked by a
; trailing backslash, deepest first), so that an upgrade leaves none of the older version's files.
; A line that could lead out of the install folder is skipped: the list lies in a folder the user
; can write to.
Function RemovePreviousFiles
  ClearErrors
  FileOpen $0 "$INSTDIR\uninstall.lst" r
  ${If} ${Errors}
    Return
  ${EndIf}
  ${Do}
    ClearErrors
    FileReadUTF16LE $0 $1
    ${If} ${Errors}
      ${ExitDo}
    ${EndIf}
    ${TrimNewLines} $1 $1
    ${WordFind} $1 ".." "E*" $2
    ${If} ${Errors}
    ${AndIf} $1 != ""
      StrCpy $2 $1 1
      StrCpy $3 $1 1 -1
      ${WordFind} $1 ":" "E*" $4
      ${If} ${Errors}
      ${AndIf} $2 != "\"
      ${AndIf} $2 != "/"
        ${If} $3 == "\"
          RMDir "$INSTDIR\$1"
        ${Else}
          Delete "$INSTDIR\$1"
        ${EndIf}
      ${EndIf}
    ${EndIf}
  ${Loop}
  FileClose $0
  Delete "$INSTDIR\uninstall.lst"
FunctionEnd

; Writes uninstall.lst: this install's files and folders, for the next install to remove.
Function WriteFileList
  FileOpen $0 "$INSTDIR\uninstall.lst" w
  FileWriteUTF16LE /BOM $0 ""
  !define K2_LIST
  !include "${FILES}"
  !undef K2_LIST
  FileClose $0
FunctionEnd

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

; A file type is given back only where it is still ours (another program may have taken it since):
; to its earlier handler, or to none. The editor leaves the "open with" list, and the type's key
; goes only when nothing else is left in it.
!macro K2_FORGET_TYPE EXT
  ReadRegStr $0 HKCU "Software\Classes\.${EXT}" ""
  ${If} $0 == "${KEY}.${EXT}"
    ReadRegStr $2 HKCU "Software\${KEY}" "Previous.${EXT}"
    ${If} $2 != ""
      WriteRegStr HKCU "Software\Classes\.${EXT}" "" "$2"
    ${Else}
      DeleteRegValue HKCU "Software\Classes\.${EXT}" ""
    ${EndIf}
  ${EndIf}
  DeleteRegValue HKCU "Software\Classes\.${EXT}\OpenWithProgids" "${KEY}.${EXT}"
  DeleteRegKey /ifnosubkeys /ifnovalues HKCU "Software\Classes\.${EXT}\OpenWithProgids"
  DeleteRegKey /ifnosubkeys /ifnovalues HKCU "Software\Classes\.${EXT}"
  DeleteRegKey HKCU "Software\Classes\${KEY}.${EXT}"
!macroend

Section "Uninstall"
  SetShellVarContext current
  !define K2_UNINSTALL
  !include "${FILES}"
  !undef K2_UNINSTALL
  Delete "$INSTDIR\uninstall.lst"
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
