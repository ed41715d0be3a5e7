#pragma once

// Has the C library map every allocation of a megabyte or more on its own, from now on. By
// default it raises that threshold up to 32 MiB once a large block is freed, and then grows the
// arrays of a text document of a million lines by copying them within the heap: pauses of up to
// a tenth of a second, every time one doubles, while a formatted result goes in. A mapped block
// grows in place.
void map_large_allocations();
