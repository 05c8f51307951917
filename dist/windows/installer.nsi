; Installer of the VORK mount plug-in for TheSkyX on 64-bit Windows, and its
; uninstaller. dist/make-release builds it with
;   makensis -DVERSION=<version> -DFILE_VERSION=<n.n.n.n> -DPUBLISHER=<text> -DSTAGING=<folder> -DOUTFILE=<file> installer.nsi
; where the folder holds the release's VORK.dll, VORK.ui and hardware lists.

!ifndef VERSION | FILE_VERSION | PUBLISHER | STAGING | OUTFILE
  !error "define VERSION, FILE_VERSION, PUBLISHER, STAGING and OUTFILE"
!endif

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
; TheSkyX lies under Program Files as a rule.
RequestExecutionLevel admin
ManifestDPIAware true

!include LogicLib.nsh

!define PLUGIN_FOLDER "Resources\Common\PlugIns64\MountPlugIns"
!define LIST_FOLDER "Resources\Common\Miscellaneous Files"
!define UNINSTALLER "VORK-uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\VORK X2"
; The folders and lists an install created, each a value named by its path
; below TheSkyX's folder: an uninstall removes only those.
!define CREATED_KEY "${UNINSTALL_KEY}\Created"
; The status of a silent run that refused and changed nothing.
!define REFUSED 2

Name "VORK X2 mount plug-in ${VERSION}"
OutFile "${OUTFILE}"
ShowInstDetails show
ShowUninstDetails show
; A file that cannot be written (TheSkyX still running) stops the install.
AllowSkipFiles off

VIProductVersion "${FILE_VERSION}"
VIAddVersionKey ProductName "VORK X2 mount plug-in for TheSkyX"
VIAddVersionKey ProductVersion "${VERSION}"
VIAddVersionKey FileVersion "${VERSION}"
VIAddVersionKey FileDescription "Installer of the VORK X2 mount plug-in"
VIAddVersionKey CompanyName "${PUBLISHER}"
VIAddVersionKey LegalCopyright "MIT License, ${PUBLISHER}"

Var Problem
Var HostFolder
Var ListFile
Var OurList
Var Out
Var OursFound

PageEx directory
  DirText "Choose TheSkyX's folder, the one that holds Resources\Common (for example C:\Program Files (x86)\Software Bisque\TheSkyX Professional Edition). Close TheSkyX first." "TheSkyX's folder"
  PageCallbacks "" "" DirectoryLeave
PageExEnd
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; Functions both the installer and the uninstaller use, once with each prefix.
!macro SHARED_FUNCTIONS prefix

; Sets $0 to 1 when the text $1 (its line end cut) is a line of this
; plug-in's list $OurList, else to 0.
Function ${prefix}IsOurLine
  Push $2
  Push $3
  Push $4
  StrCpy $0 0
  FileOpen $2 $OurList r
  ${Do}
    ClearErrors
    FileRead $2 $3
    ${If} ${Errors}
      ${Break}
    ${EndIf}
    ${Do}
      StrCpy $4 $3 1 -1
      ${If} $4 != "$\r"
      ${AndIf} $4 != "$\n"
        ${Break}
      ${EndIf}
      StrCpy $3 $3 -1
    ${Loop}
    ${If} $3 S== $1
      StrCpy $0 1
      ${Break}
    ${EndIf}
  ${Loop}
  FileClose $2
  Pop $4
  Pop $3
  Pop $2
FunctionEnd

; Copies the rest of open file $0 to open file $Out, byte for byte.
Function ${prefix}CopyRest
  Push $1
  ${Do}
    ClearErrors
    FileReadByte $0 $1
    ${If} ${Errors}
      ${Break}
    ${EndIf}
    FileWriteByte $Out $1
  ${Loop}
  Pop $1
FunctionEnd

; Appends to open file $Out the lines of $ListFile that are not this
; plug-in's, byte for byte whatever their encoding and line ends; sets
; $OursFound to the number of this plug-in's lines left out. Only lines of
; printable ASCII can be this plug-in's.
Function ${prefix}AppendForeignLines
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  StrCpy $OursFound 0
  ClearErrors
  FileOpen $2 $ListFile r
  ${If} ${Errors}
    Abort "cannot read $ListFile"
  ${EndIf}
  StrCpy $3 0 ; where the line starts
  StrCpy $4 0 ; where reading is
  StrCpy $1 "" ; the line's text, without its line end
  StrCpy $5 1 ; 1 while the line may be this plug-in's
  ${Do}
    ClearErrors
    FileReadByte $2 $6
    ${If} ${Errors}
      ${If} $4 = $3
        ${Break}
      ${EndIf}
      StrCpy $6 10
    ${Else}
      IntOp $4 $4 + 1
    ${EndIf}
    ${If} $6 = 10
      ${If} $5 = 1
        StrCpy $0 $1 1 -1
        ${If} $0 == "$\r"
          StrCpy $1 $1 -1
        ${EndIf}
        Call ${prefix}IsOurLine
      ${Else}
        StrCpy $0 0
      ${EndIf}
      ${If} $0 = 1
        IntOp $OursFound $OursFound + 1
      ${Else}
        FileSeek $2 $3 SET
        ${DoWhile} $3 < $4
          FileReadByte $2 $6
          FileWriteByte $Out $6
          IntOp $3 $3 + 1
        ${Loop}
      ${EndIf}
      StrCpy $3 $4
      StrCpy $1 ""
      StrCpy $5 1
    ${ElseIf} $5 = 1
      ${If} $6 = 13
      ${OrIf} $6 >= 32
      ${AndIf} $6 < 127
        IntFmt $6 "%c" $6
        StrCpy $1 "$1$6"
      ${Else}
        StrCpy $5 0
      ${EndIf}
    ${EndIf}
  ${Loop}
  FileClose $2
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Replaces the content of $ListFile with that of file $1.
Function ${prefix}RewriteList
  Push $0
  ClearErrors
  FileOpen $Out $ListFile w
  ${If} ${Errors}
    Abort "cannot write $ListFile"
  ${EndIf}
  FileOpen $0 $1 r
  Call ${prefix}CopyRest
  FileClose $0
  FileClose $Out
  Pop $0
FunctionEnd

!macroend

!insertmacro SHARED_FUNCTIONS ""
!insertmacro SHARED_FUNCTIONS "un."

; Cuts line ends, slashes and "\Resources\Common" off the end of $HostFolder.
Function NormaliseHostFolder
  Push $0
  ${Do}
    StrCpy $0 $HostFolder 1 -1
    ${If} $0 != "\"
    ${AndIf} $0 != "/"
    ${AndIf} $0 != "$\r"
    ${AndIf} $0 != "$\n"
      ${Break}
    ${EndIf}
    StrCpy $HostFolder $HostFolder -1
  ${Loop}
  StrCpy $0 $HostFolder "" -17
  ${If} $0 == "\Resources\Common"
    StrCpy $HostFolder $HostFolder -17
  ${EndIf}
  Pop $0
FunctionEnd

; The path recorded in Documents\Software Bisque\<edition>\TheSkyXInstallPath.txt
; by the first TheSkyX found there that still has its Resources\Common.
Function FindRecordedHost
  Push $0
  Push $1
  Push $2
  FindFirst $0 $1 "$DOCUMENTS\Software Bisque\*"
  ${DoWhile} $1 != ""
    ${If} ${FileExists} "$DOCUMENTS\Software Bisque\$1\TheSkyXInstallPath.txt"
      FileOpen $2 "$DOCUMENTS\Software Bisque\$1\TheSkyXInstallPath.txt" r
      FileRead $2 $HostFolder
      FileClose $2
      Call NormaliseHostFolder
      ${If} $HostFolder != ""
      ${AndIf} ${FileExists} "$HostFolder\Resources\Common\*.*"
        StrCpy $INSTDIR $HostFolder
        ${Break}
      ${EndIf}
    ${EndIf}
    FindNext $0 $1
  ${Loop}
  FindClose $0
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Sets $Problem to why the plug-in cannot be installed into $INSTDIR, or to "".
Function CheckHostFolder
  Push $0
  StrCpy $Problem ""
  StrCpy $HostFolder $INSTDIR
  Call NormaliseHostFolder
  StrCpy $INSTDIR $HostFolder
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" InstallLocation
  ${If} $INSTDIR == ""
    StrCpy $Problem "TheSkyX was not found (no TheSkyXInstallPath.txt in $DOCUMENTS\Software Bisque). Choose TheSkyX's folder."
  ${ElseIfNot} ${FileExists} "$INSTDIR\Resources\Common\*.*"
    StrCpy $Problem "$INSTDIR is not TheSkyX's folder: it has no Resources\Common. Choose the folder that holds Resources\Common."
  ${ElseIf} $0 != ""
  ${AndIf} $0 != $INSTDIR
  ${AndIf} ${FileExists} "$0\${PLUGIN_FOLDER}\${UNINSTALLER}"
    StrCpy $Problem "VORK is installed in $0. Uninstall it there first (Settings, Apps), then install here."
  ${ElseIf} $0 != $INSTDIR
    ${If} ${FileExists} "$INSTDIR\${PLUGIN_FOLDER}\VORK.dll"
      StrCpy $Problem "$INSTDIR\${PLUGIN_FOLDER}\VORK.dll exists and was not installed by this installer: move it away first."
    ${ElseIf} ${FileExists} "$INSTDIR\${PLUGIN_FOLDER}\VORK.ui"
      StrCpy $Problem "$INSTDIR\${PLUGIN_FOLDER}\VORK.ui exists and was not installed by this installer: move it away first."
    ${EndIf}
  ${EndIf}
  Pop $0
FunctionEnd

Function .onInit
  ${If} $INSTDIR == ""
    Call FindRecordedHost
  ${EndIf}
  ${If} ${Silent}
    Call CheckHostFolder
    ${If} $Problem != ""
      SetErrorLevel ${REFUSED}
      Quit
    ${EndIf}
  ${EndIf}
FunctionEnd

Function DirectoryLeave
  Call CheckHostFolder
  ${If} $Problem != ""
    MessageBox MB_ICONSTOP $Problem
    Abort
  ${EndIf}
FunctionEnd

; Creates a folder below TheSkyX's folder, recorded first so that an
; uninstall removes it even after an install that stopped.
!macro MAKE_FOLDER relative
  ${IfNot} ${FileExists} "$INSTDIR\${relative}\*.*"
    WriteRegDWORD HKLM "${CREATED_KEY}" "${relative}" 1
    CreateDirectory "$INSTDIR\${relative}"
    DetailPrint "created the folder $INSTDIR\${relative}"
  ${EndIf}
!macroend

; Puts this plug-in's lines first into a hardware list, after them the lines
; already there that are not this plug-in's; a list not there is created.
!macro INSTALL_LIST name
  File "/oname=$PLUGINSDIR\${name}" "${STAGING}\${name}"
  StrCpy $OurList "$PLUGINSDIR\${name}"
  StrCpy $ListFile "$INSTDIR\${LIST_FOLDER}\${name}"
  ${If} ${FileExists} $ListFile
    FileOpen $Out "$PLUGINSDIR\merged" w
    FileOpen $0 $OurList r
    Call CopyRest
    FileClose $0
    Call AppendForeignLines
    FileClose $Out
    StrCpy $1 "$PLUGINSDIR\merged"
    Call RewriteList
    DetailPrint "added this plug-in's lines to $ListFile"
  ${Else}
    WriteRegDWORD HKLM "${CREATED_KEY}" "${LIST_FOLDER}\${name}" 1
    File "/oname=$ListFile" "${STAGING}\${name}"
    DetailPrint "installed $ListFile"
  ${EndIf}
!macroend

Section "Install"
  InitPluginsDir
  ; A registration left by a TheSkyX folder that is gone records nothing of this one.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" InstallLocation
  ${If} $0 != $INSTDIR
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ${EndIf}
  ; Recorded before anything is copied, so that a stopped install can be
  ; uninstalled.
  !insertmacro MAKE_FOLDER "Resources\Common\PlugIns64"
  !insertmacro MAKE_FOLDER "${PLUGIN_FOLDER}"
  !insertmacro MAKE_FOLDER "${LIST_FOLDER}"
  WriteUninstaller "$INSTDIR\${PLUGIN_FOLDER}\${UNINSTALLER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" DisplayName "VORK X2 mount plug-in for TheSkyX"
  WriteRegStr HKLM "${UNINSTALL_KEY}" DisplayVersion "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" Publisher "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" InstallLocation $INSTDIR
  WriteRegStr HKLM "${UNINSTALL_KEY}" UninstallString '"$INSTDIR\${PLUGIN_FOLDER}\${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" QuietUninstallString '"$INSTDIR\${PLUGIN_FOLDER}\${UNINSTALLER}" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" NoModify 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" NoRepair 1

  SetOutPath "$INSTDIR\${PLUGIN_FOLDER}"
  File "${STAGING}\VORK.dll"
  File "${STAGING}\VORK.ui"
  DetailPrint "installed $INSTDIR\${PLUGIN_FOLDER}\VORK.dll and VORK.ui"
  !insertmacro INSTALL_LIST "mountlist64 VORK.txt"
  !insertmacro INSTALL_LIST "mountlist VORK.txt"
  ; Out of the plug-in folder: a working folder cannot be removed, and the window may stay open.
  SetOutPath $TEMP
  DetailPrint "Installed VORK ${VERSION} into $INSTDIR. Restart TheSkyX, then choose the mount under Brenholt Instruments."
  MessageBox MB_ICONINFORMATION "Installed VORK ${VERSION} into $INSTDIR.$\r$\n$\r$\nRestart TheSkyX, then choose the mount under Brenholt Instruments." /SD IDOK
SectionEnd

; Takes this plug-in's lines out of a hardware list; removes the list when
; the install created it and nothing else is left in it.
!macro UNINSTALL_LIST name
  File "/oname=$PLUGINSDIR\${name}" "${STAGING}\${name}"
  StrCpy $OurList "$PLUGINSDIR\${name}"
  StrCpy $ListFile "$HostFolder\${LIST_FOLDER}\${name}"
  ${If} ${FileExists} $ListFile
    FileOpen $Out "$PLUGINSDIR\kept" w
    Call un.AppendForeignLines
    FileSeek $Out 0 END $1
    FileClose $Out
    ReadRegDWORD $0 HKLM "${CREATED_KEY}" "${LIST_FOLDER}\${name}"
    ${If} $1 = 0
    ${AndIf} $0 = 1
    ${AndIf} $HostFolder == $2
      Delete $ListFile
      DetailPrint "removed $ListFile"
    ${ElseIf} $OursFound > 0
      StrCpy $1 "$PLUGINSDIR\kept"
      Call un.RewriteList
      DetailPrint "removed this plug-in's lines from $ListFile"
    ${EndIf}
  ${EndIf}
!macroend

; Removes a folder the install created, if it is empty.
!macro UNINSTALL_FOLDER relative
  ReadRegDWORD $0 HKLM "${CREATED_KEY}" "${relative}"
  ${If} $0 = 1
  ${AndIf} $HostFolder == $2
    ClearErrors
    RMDir "$HostFolder\${relative}"
    ${IfNot} ${Errors}
      DetailPrint "removed the folder $HostFolder\${relative}"
    ${EndIf}
  ${EndIf}
!macroend

Section "Uninstall"
  ; The uninstaller lies in the plug-in folder of the TheSkyX it was installed into.
  StrCpy $0 "\${PLUGIN_FOLDER}"
  StrLen $1 $0
  IntOp $1 0 - $1
  StrCpy $2 $INSTDIR "" $1
  ${If} $2 != $0
    Abort "$INSTDIR is not a TheSkyX plug-in folder (${PLUGIN_FOLDER}); nothing removed"
  ${EndIf}
  StrCpy $HostFolder $INSTDIR $1
  ; What the install created is recorded for the TheSkyX it was registered with.
  ReadRegStr $2 HKLM "${UNINSTALL_KEY}" InstallLocation
  InitPluginsDir

  ; A DLL that a running TheSkyX has loaded cannot be removed: stop before anything is.
  ClearErrors
  Delete "$INSTDIR\VORK.dll"
  ${If} ${Errors}
    Abort "cannot remove $INSTDIR\VORK.dll: close TheSkyX and uninstall again; nothing removed"
  ${EndIf}
  Delete "$INSTDIR\VORK.ui"
  DetailPrint "removed $INSTDIR\VORK.dll and VORK.ui"
  !insertmacro UNINSTALL_LIST "mountlist64 VORK.txt"
  !insertmacro UNINSTALL_LIST "mountlist VORK.txt"
  Delete "$INSTDIR\${UNINSTALLER}"
  !insertmacro UNINSTALL_FOLDER "${PLUGIN_FOLDER}"
  !insertmacro UNINSTALL_FOLDER "Resources\Common\PlugIns64"
  !insertmacro UNINSTALL_FOLDER "${LIST_FOLDER}"
  ${If} $HostFolder == $2
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ${EndIf}
  DetailPrint "Removed VORK from $HostFolder. Restart TheSkyX."
SectionEnd
