// The frame rule's state and the end of a frame.
#include "host.h"

BasicFrameRecord BasicFrame;

void BasicFrameEnd() {
  if (BasicFrame.over) return;
  BasicFrame.drawn = 0;
  BasicFrame.cnt++;
  if (BasicHost.drawFrame != nullptr) BasicHost.drawFrame();
}
