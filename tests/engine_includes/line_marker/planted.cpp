// Expect: holds #line or a line marker
// A #line that would make what follows seem to stand in another file.
#line 1 "elsewhere.h"
int PlantedLineMarker() { return 1; }
