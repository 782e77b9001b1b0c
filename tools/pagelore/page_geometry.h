// What a reader of the records needs to turn their coordinates: a page's
// size, its media box and how a viewer turns it.
#pragma once

namespace pagelore {
class TEngine;
}

namespace pagelore::cli {

struct TPageGeometry {
  double Width = 0;  // of the media box, in points
  double Height = 0;
  // The media box's corners in the coordinates of the records: lower left
  // (X0, Y0), upper right (X1, Y1); usually 0, 0, Width, Height.
  double X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  int Rotate = 0;  // /Rotate as 0, 90, 180 or 270 (clockwise, as a viewer shows it)
};

// The geometry of page Page; it becomes the engine's current page.
TPageGeometry PageGeometryOf(TEngine& Engine, int Page);

}  // namespace pagelore::cli
