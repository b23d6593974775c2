; The client's installer for Windows 10/11: per user (no administrator), into the user's own
; programs folder, with a Start-menu entry and an uninstaller that keeps the seller's data (the
; application data folder with the token, the device id and the account profiles) unless asked.
;   /S          silent
;   /PASSIVO    the update step's mode: progress shown, nothing asked, the client started again
;   /SEM_ABRIR  with /PASSIVO: the client is not started again (the seller had quit it)
; Uninstaller: a page offers to delete the data too; silent, /APAGAR_DADOS does it.
; Defined by the build: VERSAO, CONSTRUCAO (the folder with the executable), RECURSOS, SAIDA.
; 64-bit like the client it installs (which runs nowhere else), and with no 32-bit layer needed
; where it is tested (Wine without its 32-bit half).
Target amd64-unicode
SetCompressor /SOLID lzma
!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "Sections.nsh"

!define PRODUTO "MIRU Cliente"
!define ID_DO_APP "br.com.miru.cliente"
!define CHAVE_DESINSTALAR "Software\Microsoft\Windows\CurrentVersion\Uninstall\${ID_DO_APP}"

Name "${PRODUTO}"
OutFile "${SAIDA}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUTO}"
InstallDirRegKey HKCU "Software\${ID_DO_APP}" "PastaDeInstalacao"
RequestExecutionLevel user
ManifestDPIAware true
VIProductVersion "${VERSAO}.0"
VIAddVersionKey /LANG=1046 "ProductName" "${PRODUTO}"
VIAddVersionKey /LANG=1046 "FileDescription" "Instalador do ${PRODUTO}"
VIAddVersionKey /LANG=1046 "ProductVersion" "${VERSAO}"
VIAddVersionKey /LANG=1046 "FileVersion" "${VERSAO}"
VIAddVersionKey /LANG=1046 "LegalCopyright" "MIRU"

!define MUI_ICON "${RECURSOS}/icon.ico"
!define MUI_UNICON "${RECURSOS}/icon.ico"
!define MUI_ABORTWARNING

Var passivo
Var reabrir

!define MUI_PAGE_CUSTOMFUNCTION_PRE PularSePassivo
!insertmacro MUI_PAGE_COMPONENTS
!define MUI_PAGE_CUSTOMFUNCTION_PRE PularSePassivo
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_PAGE_CUSTOMFUNCTION_PRE PularSePassivo
!define MUI_FINISHPAGE_RUN "$INSTDIR\miru-cliente.exe"
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "PortugueseBR"

Function PularSePassivo
  ${If} $passivo == 1
    Abort
  ${EndIf}
FunctionEnd

Section "Programa" SecPrograma
  SectionIn RO
  SetOutPath "$INSTDIR"
  ; The client that started an update ends right after starting us: wait (up to 15 s) until
  ; Windows lets its executable go.
  StrCpy $R2 0
  ${DoWhile} ${FileExists} "$INSTDIR\miru-cliente.exe"
    ClearErrors
    Delete "$INSTDIR\miru-cliente.exe"
    ${IfNot} ${Errors}
      ${Break}
    ${EndIf}
    IntOp $R2 $R2 + 1
    ${If} $R2 > 30
      ${Break}
    ${EndIf}
    Sleep 500
  ${Loop}
  File "${CONSTRUCAO}/miru-cliente.exe"
  File "${CONSTRUCAO}/WebView2Loader.dll"
  ; An update keeps the checklist tool current where it was installed.
  ${If} ${FileExists} "$INSTDIR\miru-verificador.exe"
    File "${CONSTRUCAO}/miru-verificador.exe"
  ${EndIf}
  File "${RECURSOS}/icon.ico"
  WriteUninstaller "$INSTDIR\desinstalar.exe"
  CreateShortCut "$SMPROGRAMS\${PRODUTO}.lnk" "$INSTDIR\miru-cliente.exe" "" "$INSTDIR\icon.ico"
  WriteRegStr HKCU "Software\${ID_DO_APP}" "PastaDeInstalacao" "$INSTDIR"
  WriteRegStr HKCU "${CHAVE_DESINSTALAR}" "DisplayName" "${PRODUTO}"
  WriteRegStr HKCU "${CHAVE_DESINSTALAR}" "DisplayVersion" "${VERSAO}"
  WriteRegStr HKCU "${CHAVE_DESINSTALAR}" "DisplayIcon" "$INSTDIR\icon.ico"
  WriteRegStr HKCU "${CHAVE_DESINSTALAR}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${CHAVE_DESINSTALAR}" "UninstallString" '"$INSTDIR\desinstalar.exe"'
  WriteRegStr HKCU "${CHAVE_DESINSTALAR}" "QuietUninstallString" '"$INSTDIR\desinstalar.exe" /S'
  WriteRegDWORD HKCU "${CHAVE_DESINSTALAR}" "NoModify" 1
  WriteRegDWORD HKCU "${CHAVE_DESINSTALAR}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${CHAVE_DESINSTALAR}" "EstimatedSize" $0
SectionEnd

; The first-run checklist (miru-verificador) for whoever checks a new machine: off unless ticked
; (or /FERRAMENTAS is given), beside the client, and never in the Start menu.
Section /o "Ferramentas de verificacao (miru-verificador)" SecFerramentas
  SetOutPath "$INSTDIR"
  File "${CONSTRUCAO}/miru-verificador.exe"
SectionEnd

; After the sections: it selects one by its index.
Function .onInit
  StrCpy $passivo 0
  StrCpy $reabrir 1
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/PASSIVO" $R1
  ${IfNot} ${Errors}
    StrCpy $passivo 1
    SetAutoClose true
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/SEM_ABRIR" $R1
  ${IfNot} ${Errors}
    StrCpy $reabrir 0
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/FERRAMENTAS" $R1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecFerramentas}
  ${EndIf}
FunctionEnd

Function .onInstSuccess
  ; After an update at a start the seller gets the client back without looking for it; after
  ; one at the seller's quit, the client stays closed.
  ${If} $passivo == 1
  ${AndIf} $reabrir == 1
    Exec '"$INSTDIR\miru-cliente.exe"'
  ${EndIf}
FunctionEnd

Section "un.Programa" UnSecPrograma
  SectionIn RO
  Delete "$SMPROGRAMS\${PRODUTO}.lnk"
  Delete "$INSTDIR\miru-cliente.exe"
  Delete "$INSTDIR\WebView2Loader.dll"
  Delete "$INSTDIR\miru-verificador.exe"
  Delete "$INSTDIR\icon.ico"
  Delete "$INSTDIR\desinstalar.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${CHAVE_DESINSTALAR}"
  DeleteRegKey HKCU "Software\${ID_DO_APP}"
SectionEnd

; Off unless the seller ticks it (or passes /APAGAR_DADOS): the data stay for a later install.
Section /o "un.Apagar tambem os dados (login e contas do WhatsApp)" UnSecDados
  RMDir /r "$APPDATA\${ID_DO_APP}"
  ; The accounts' browser profiles live in the machine's own folder.
  RMDir /r "$LOCALAPPDATA\${ID_DO_APP}"
SectionEnd

Function un.onInit
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/APAGAR_DADOS" $R1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${UnSecDados}
  ${EndIf}
FunctionEnd
