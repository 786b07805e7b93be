/*
 * Runs the five start-up steps in one fixed sequence, the debug-info seams first and the banner
 * texts last.
 */
#include "frontend/subsystem_startup.h"

#include "codeview/codeview_install.h"
#include "codeview/disassembler_links.h"
#include "debuginfo/navigation/debuginfo_seams.h"
#include "frontend/version_info.h"
#include "target/session/target_install.h"

void InstallSubsystems() {
  InstallDebugInfoSeams();
  InstallTargetSeams();
  InstallDisassemblerLinks();
  InstallCodeView();
  ReadBannerTexts();
}
