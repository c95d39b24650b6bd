; The Windows installer of Prixolo, in simplified Chinese. Made by scripts/windows-package.sh,
; which defines VERSION, ARCH, FOLDER (the self-contained folder), ICON and OUTFILE.
; Per user under %LOCALAPPDATA%\Programs\Prixolo without administrator rights; for all users
; under Program Files when run as administrator.
Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WinMessages.nsh

Name "Prixolo"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Prixolo"
; The 64-bit program goes into the 64-bit Program Files, not into "Program Files (x86)".
!if "${ARCH}" == "x86_64"
    !define ALL_USERS_FOLDER "$PROGRAMFILES64\Prixolo"
!else
    !define ALL_USERS_FOLDER "$PROGRAMFILES\Prixolo"
!endif
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Prixolo"
; The main window's title, which every version of the program has had.
!define MAIN_WINDOW_TITLE "PrixoloV0.0.2"
; The exit code when a running Prixolo could not be closed: nothing was changed.
!define EXIT_PROGRAM_RUNNING 3

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=2052 "ProductName" "Prixolo"
VIAddVersionKey /LANG=2052 "FileDescription" "Prixolo 安装程序"
VIAddVersionKey /LANG=2052 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "CompanyName" "Prixolo"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\prixolo.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

Var AllUsers

!macro ChooseScope
    StrCpy $AllUsers 0
    UserInfo::GetAccountType
    Pop $0
    ${If} $0 == "Admin"
        StrCpy $AllUsers 1
        SetShellVarContext all
    ${EndIf}
!macroend

;  A running prixolo.exe keeps its files and the DLLs it loaded: they could be neither replaced
; nor removed, and an update or uninstall would leave a broken or half-removed folder behind. So
; before either, the user is asked to close it (retry or cancel); a silent run closes its window
; as the user would (WM_CLOSE) and, should it not end, quits with EXIT_PROGRAM_RUNNING having
; changed nothing.
!macro ProgramFunctions un
; $R0: 1 while Prixolo runs: its main window is there, or the installed prixolo.exe is in use (a
; program that is starting or has only a message box up), which Windows does not let us open.
Function ${un}ProgramRunning
    StrCpy $R0 0
    FindWindow $R1 "" "${MAIN_WINDOW_TITLE}"
    ${If} $R1 <> 0
        StrCpy $R0 1
        Return
    ${EndIf}
    ${IfNot} ${FileExists} "$INSTDIR\prixolo.exe"
        Return
    ${EndIf}
    ClearErrors
    FileOpen $R1 "$INSTDIR\prixolo.exe" a
    ${If} ${Errors}
        StrCpy $R0 1
    ${Else}
        FileClose $R1
    ${EndIf}
FunctionEnd

; Asks Prixolo's main window to close and waits up to 20 s for the program to end; one that does
; not answer holds the wait up for at most 5 s more.
Function ${un}CloseProgramWindows
    FindWindow $R1 "" "${MAIN_WINDOW_TITLE}"
    ${If} $R1 <> 0
        SendMessage $R1 ${WM_CLOSE} 0 0 /TIMEOUT=5000
    ${EndIf}
    StrCpy $R2 0
    ${Do}
        Call ${un}ProgramRunning
        ${If} $R0 == 0
        ${OrIf} $R2 >= 40
            Return
        ${EndIf}
        Sleep 500
        IntOp $R2 $R2 + 1
    ${Loop}
FunctionEnd

Function ${un}CloseRunningProgram
    ${Do}
        Call ${un}ProgramRunning
        ${If} $R0 == 0
            Return
        ${EndIf}
        ${If} ${Silent}
            Call ${un}CloseProgramWindows
            ${If} $R0 == 0
                Return
            ${EndIf}
            SetErrorLevel ${EXIT_PROGRAM_RUNNING}
            Quit
        ${EndIf}
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
            "Prixolo 正在运行。$\n$\n请先关闭 Prixolo(包括托盘图标菜单中的“退出”),然后点“重试”;点“取消”退出,不做任何更改。" \
            IDRETRY again
        SetErrorLevel ${EXIT_PROGRAM_RUNNING}
        Quit
        again:
    ${Loop}
FunctionEnd
!macroend
!insertmacro ProgramFunctions ""
!insertmacro ProgramFunctions "un."

Function .onInit
    !insertmacro ChooseScope
    ${If} $AllUsers == 1
        StrCpy $INSTDIR "${ALL_USERS_FOLDER}"
    ${EndIf}
FunctionEnd

Function un.onInit
    !insertmacro ChooseScope
    Call un.CloseRunningProgram
FunctionEnd

Section "Prixolo" SecProgram
    SectionIn RO
    ; Over an installed Prixolo: its files must not be in use.
    Call CloseRunningProgram
    ${If} ${FileExists} "$INSTDIR\prixolo-service.exe"
        ExecWait '"$INSTDIR\prixolo-service.exe" stop' $0
    ${EndIf}
    SetOutPath "$INSTDIR"
    File /r "${FOLDER}\*.*"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortCut "$SMPROGRAMS\Prixolo.lnk" "$INSTDIR\prixolo.exe" "" "$INSTDIR\prixolo.exe" 0
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "Prixolo 价格走势"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "Prixolo"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\prixolo.exe,0"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section /o "桌面快捷方式" SecDesktop
    CreateShortCut "$DESKTOP\Prixolo.lnk" "$INSTDIR\prixolo.exe" "" "$INSTDIR\prixolo.exe" 0
SectionEnd

; The service's own `enable`: the installing user's Startup folder, and the service started now.
Section "开机后在后台收集价格" SecService
    ExecWait '"$INSTDIR\prixolo-service.exe" enable' $0
SectionEnd

Section "Uninstall"
    ; `disable` stops the service (cleanly, forced only past its bound) and removes its Startup
    ; shortcut; it only removes what `enable` wrote.
    ExecWait '"$INSTDIR\prixolo-service.exe" disable' $0
    Delete "$SMPROGRAMS\Prixolo.lnk"
    Delete "$DESKTOP\Prixolo.lnk"
    RMDir /r "$INSTDIR"
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
    ; The program's own settings (window sizes, which alerts were seen) go with it; the watch
    ; list and the prices are the service's, in the price history below.
    DeleteRegKey HKCU "Software\prixolo\prixolo"
    DeleteRegKey /ifempty HKCU "Software\prixolo"
    ; The price history is the user's: kept unless they say so (a silent uninstall keeps it).
    IfFileExists "$LOCALAPPDATA\Prixolo\*.*" 0 done
        MessageBox MB_YESNO|MB_ICONQUESTION "是否同时删除价格历史 ($LOCALAPPDATA\Prixolo)?" /SD IDNO IDNO done
        RMDir /r "$LOCALAPPDATA\Prixolo"
    done:
SectionEnd
