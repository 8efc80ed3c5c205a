// What the list's drawing and input halves share.
#pragma once

struct ListDevice;

// Moves top so that the selection is visible; on_scroll when it changed.
void list_scroll_into_view(ListDevice& list);
// The item's text, "" for a missing one.
const char* list_item(const ListDevice& list, int index);
