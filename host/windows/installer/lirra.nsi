; Lirra's Windows installer: lirra-<version>-setup.exe. It installs the program (lirra.exe, the
; engine, the audio plug-in with the time stretch it links and that library's licence, and data\)
; for the current user or for all users, adds a Start menu entry, and registers its uninstaller
; in Add/Remove Programs. The uninstaller removes what
; the installer put there and nothing else: the learner's boxes in Documents stay.
;
; makensis -DSTAGE=<install tree> -DICON=<lirra.ico> -DOUTFILE=<setup.exe> -DVERSION=<x.y.z>
;          -DVERSION_DOTTED=<a.b.c.d> lirra.nsi
;
; Silent use: setup.exe /S [/CurrentUser | /AllUsers] [/D=<folder>]; uninstall.exe /S. On a
; Windows older than 10 it installs nothing and exits with 2.

; A 64-bit installer for a 64-bit program: it needs no 32-bit layer (a WOW64 that Wine may not
; have) and sees the 64-bit Program Files and registry as they are.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!ifndef STAGE | ICON | OUTFILE | VERSION | VERSION_DOTTED
  !error "STAGE, ICON, OUTFILE, VERSION and VERSION_DOTTED must be defined"
!endif

!define PRODUCT "Lirra"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Lirra"

; Per user into the user's program folder, for all users into Program Files (64-bit); /D= names
; another folder.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "${PRODUCT}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallLocation"
!include MultiUser.nsh
!include MUI2.nsh
!include LogicLib.nsh
!include x64.nsh
!include WinVer.nsh

Name "${PRODUCT}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION_DOTTED}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} installer"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) 2026 the Lirra developers"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\lirra.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} needs 64-bit Windows." /SD IDOK
    Abort
  ${EndIf}
  ; The program's text engine needs Windows 10. A silent install installs nothing and says so in
  ; its exit code (2, as every Abort here).
  ${IfNot} ${AtLeastWin10}
    MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} needs Windows 10 or later." /SD IDOK
    Abort
  ${EndIf}
  SetRegView 64
  ; A folder given with /D= wins over the one the install mode chooses.
  StrCpy $0 $INSTDIR
  !insertmacro MULTIUSER_INIT
  ${If} $0 != ""
    StrCpy $INSTDIR $0
  ${EndIf}
FunctionEnd

Function un.onInit
  SetRegView 64
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

Section "Lirra" SectionProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "${STAGE}\lirra.exe"
  File "${STAGE}\plume_windows.dll"
  File "${STAGE}\audio_player_plugin.dll"
  File "${STAGE}\libSoundTouch.dll"
  File "${STAGE}\SoundTouch-COPYING.txt"
  SetOutPath "$INSTDIR\data"
  File /r "${STAGE}\data\*.*"
  SetOutPath "$INSTDIR"

  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\lirra.exe" "" "$INSTDIR\lirra.exe" 0

  ; SHCTX is HKLM for all users and HKCU for the current user (MultiUser chose it).
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "The Lirra developers"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\lirra.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Only what the installer put there goes: the program's own files and its data folder. The
; learner's boxes live in Documents and are never touched; a folder the user chose that holds
; other files keeps them.
Section "Uninstall"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$INSTDIR\lirra.exe"
  Delete "$INSTDIR\plume_windows.dll"
  Delete "$INSTDIR\audio_player_plugin.dll"
  Delete "$INSTDIR\libSoundTouch.dll"
  Delete "$INSTDIR\SoundTouch-COPYING.txt"
  RMDir /r "$INSTDIR\data"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
