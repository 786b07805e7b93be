// The windows' side of the layout records: the MDI client with its own tiling and cascading,
// and the scaling of every window when the frame changes size.
#pragma once
#include "platform/gui/mdi_frame.h"

class TMDICltNEW : public gui::UMDIClient {
 public:
  TMDICltNEW();
  // Command 24362: the program's tiling by window kind.
  void Tile();
  // Command 24361.
  void Cascade();

 protected:
  // A key while the client itself has the focus goes to the current window.
  void keyPressEvent(QKeyEvent* event) override;
};

void ScaleWindowLayouts(gui::UMDIClient* client);
// Fills the project file's window hooks (Inspect views, layout application, scaling).
void InstallProjectWindowHooks(gui::UMDIClient* client);
