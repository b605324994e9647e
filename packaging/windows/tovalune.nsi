; The Windows setup program: installs the package folder (the folder the zip holds) for
; the current user without administrator rights, or for all users when the user chooses
; so and may. scripts/windows/make-setup.sh passes PACKAGE_DIR, FILE_LIST, SETUP_FILE,
; VERSION, VERSION_NUMBERS and PUBLISHER.
;
; The program takes a folder with uninstall.exe beside tovalune.exe for installed and
; keeps its settings, backups and logs in %APPDATA%\Tovalune; the setup never touches
; that folder except when the user ticks its removal in the uninstaller.

Unicode true
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tovalune"
; What the setup installed, one name a line; removed by an upgrade and the uninstaller.
!define FILE_LIST_NAME "installed-files.txt"
!define SHORTCUT_NAME "Tovalune.lnk"

Name "Tovalune"
; Windows users look for "setup" in the name of what they download; makensis warns that
; Windows loads its compatibility layer for such names, which changes nothing here.
!pragma warning disable 9000
OutFile "${SETUP_FILE}"
BrandingText "Tovalune ${VERSION}"

; Per user by default; the page to choose all users shows to those with the rights.
; An earlier installation's mode and folder are found from its uninstall entry.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_DEFAULT_CURRENTUSER
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "Tovalune"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INIT_TEXT_ALLUSERSNOTPOSSIBLE "$(AllUsersNotPossible)"
!include MultiUser.nsh
!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include Sections.nsh

!define MUI_ICON "${PACKAGE_DIR}/3232.ico"
!define MUI_UNICON "${PACKAGE_DIR}/3232.ico"
!define MUI_ABORTWARNING
; The description below the list leaves the list the width of the longer names.
!define MUI_COMPONENTSPAGE_SMALLDESC

!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION StartProgram
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

; The setup speaks the system's language: Chinese where the system is Chinese, else
; English (the first one inserted). No language dialog, so a silent run asks nothing.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"

LangString SectionProgramName ${LANG_ENGLISH} "Tovalune (required)"
LangString SectionProgramName ${LANG_SIMPCHINESE} "Tovalune（必需）"
LangString SectionProgramText ${LANG_ENGLISH} "The program, its Wubi table and a Start-menu shortcut."
LangString SectionProgramText ${LANG_SIMPCHINESE} "程序、五笔码表和开始菜单中的快捷方式。"
LangString SectionDesktopName ${LANG_ENGLISH} "Desktop shortcut"
LangString SectionDesktopName ${LANG_SIMPCHINESE} "桌面快捷方式"
LangString SectionDesktopText ${LANG_ENGLISH} "A shortcut to Tovalune on the desktop."
LangString SectionDesktopText ${LANG_SIMPCHINESE} "在桌面上放一个 Tovalune 的快捷方式。"
LangString UnSectionProgramName ${LANG_ENGLISH} "Tovalune"
LangString UnSectionProgramName ${LANG_SIMPCHINESE} "Tovalune 程序"
LangString UnSectionProgramText ${LANG_ENGLISH} "The program files, the shortcuts and the entry in Apps."
LangString UnSectionProgramText ${LANG_SIMPCHINESE} "程序文件、快捷方式和“应用”中的条目。"
LangString UnSectionDataName ${LANG_ENGLISH} "Also remove my settings, backups and logs"
LangString UnSectionDataName ${LANG_SIMPCHINESE} "同时删除我的设置、备份和日志"
LangString UnSectionDataText ${LANG_ENGLISH} "Removes the folder %APPDATA%\Tovalune: config.json, the backups of your phrase files and the logs. The phrase file in Rime's folder stays."
LangString UnSectionDataText ${LANG_SIMPCHINESE} "删除 %APPDATA%\Tovalune 文件夹：config.json、短语文件的备份和日志。Rime 文件夹中的短语文件本身不受影响。"
LangString AllUsersNotPossible ${LANG_ENGLISH} "Your account may not install Tovalune for all users of this computer."
LangString AllUsersNotPossible ${LANG_SIMPCHINESE} "您的账户没有为本机所有用户安装 Tovalune 的权限。"

VIProductVersion "${VERSION_NUMBERS}"
VIFileVersion "${VERSION_NUMBERS}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "Tovalune"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "Tovalune Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "${PUBLISHER}, MIT License"

; Removes the files and folders an earlier setup listed in the program folder, then the
; list itself. Anything else there (a file the user put in) stays, and with it its folder.
!macro RemoveListedFiles
    ClearErrors
    FileOpen $0 "$INSTDIR\${FILE_LIST_NAME}" r
    ${IfNot} ${Errors}
        ${Do}
            ClearErrors
            FileRead $0 $1
            ${If} ${Errors}
                ${ExitDo}
            ${EndIf}
            ${Do}
                StrCpy $2 $1 1 -1
                ${If} $2 == "$\n"
                ${OrIf} $2 == "$\r"
                    StrCpy $1 $1 -1
                ${Else}
                    ${ExitDo}
                ${EndIf}
            ${Loop}
            ${If} $1 == ""
                ${Continue}
            ${EndIf}
            StrCpy $2 $1 1 -1
            ${If} $2 == "\"
                StrCpy $1 $1 -1
                RMDir "$INSTDIR\$1"
            ${Else}
                Delete "$INSTDIR\$1"
            ${EndIf}
        ${Loop}
        FileClose $0
        Delete "$INSTDIR\${FILE_LIST_NAME}"
    ${EndIf}
!macroend

Section "$(SectionProgramName)" SectionProgram
    SectionIn RO
    SetOutPath "$INSTDIR"
    ; An upgrade replaces the program: the old version's files go first, so none of
    ; them outlives it. The user's data is elsewhere and stays.
    !insertmacro RemoveListedFiles
    File /r "${PACKAGE_DIR}/*"
    File "/oname=${FILE_LIST_NAME}" "${FILE_LIST}"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    ; The shortcut starts the program in its folder.
    CreateShortcut "$SMPROGRAMS\${SHORTCUT_NAME}" "$INSTDIR\tovalune.exe" "" "$INSTDIR\tovalune.exe" 0
SectionEnd

Section /o "$(SectionDesktopName)" SectionDesktop
    SetOutPath "$INSTDIR"
    CreateShortcut "$DESKTOP\${SHORTCUT_NAME}" "$INSTDIR\tovalune.exe" "" "$INSTDIR\tovalune.exe" 0
SectionEnd

; The entry in 设置 → 应用 (and Programs and Features), under HKCU for the current user
; and HKLM for all users (SHCTX follows the install mode), written last for its size.
Section "-UninstallEntry"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "Tovalune"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tovalune.exe,0"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S /$MultiUser.InstallMode'
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${SectionProgram} $(SectionProgramText)
    !insertmacro MUI_DESCRIPTION_TEXT ${SectionDesktop} $(SectionDesktopText)
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function .onInit
    ; A folder given on the command line (/D=) wins over the install mode's default.
    StrCpy $0 $INSTDIR
    !insertmacro MULTIUSER_INIT
    ${If} $0 != ""
        StrCpy $INSTDIR $0
    ${EndIf}
    ; An upgrade keeps the desktop shortcut an earlier installation made.
    ${If} ${FileExists} "$DESKTOP\${SHORTCUT_NAME}"
        !insertmacro SelectSection ${SectionDesktop}
    ${EndIf}
FunctionEnd

; Started through Explorer, the program runs with the user's ordinary rights even when
; the setup itself runs as administrator.
Function StartProgram
    Exec '"$WINDIR\explorer.exe" "$INSTDIR\tovalune.exe"'
FunctionEnd

Section "un.$(UnSectionProgramName)" UnSectionProgram
    SectionIn RO
    ; The uninstaller runs from a copy in the temporary folder: its own file can go too.
    SetOutPath "$TEMP"
    !insertmacro RemoveListedFiles
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\${SHORTCUT_NAME}"
    Delete "$DESKTOP\${SHORTCUT_NAME}"
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd

; Unticked, and so never in a silent uninstall: the user's data stays unless asked.
Section /o "un.$(UnSectionDataName)" UnSectionData
    ; The user's own folders, also after an installation for all users.
    SetShellVarContext current
    RMDir /r "$APPDATA\Tovalune"
    RMDir /r "$LOCALAPPDATA\Tovalune"
    ${If} $MultiUser.InstallMode == "AllUsers"
        SetShellVarContext all
    ${EndIf}
SectionEnd

!insertmacro MUI_UNFUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${UnSectionProgram} $(UnSectionProgramText)
    !insertmacro MUI_DESCRIPTION_TEXT ${UnSectionData} $(UnSectionDataText)
!insertmacro MUI_UNFUNCTION_DESCRIPTION_END

Function un.onInit
    !insertmacro MULTIUSER_UNINIT
FunctionEnd
