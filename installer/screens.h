// The installer's three full-screen screens and the handlers of their
// controls. Each screen runs its own input loop and returns a ScreenResult
// (state.h) that the control handlers set in installer.screen_result.
#pragma once

// The install panel: type, drive and directory. SCREEN_QUIT on Exit,
// SCREEN_GO_ON once Next was accepted, SCREEN_NOT_CREATED when the panel's
// window could not be made.
int screen_install_panel();
// The copy with its progress bar, then the registration. SCREEN_QUIT when
// cancelled (after the rollback), SCREEN_GO_ON when done.
int screen_installing();
// The closing message with its OK button. SCREEN_GO_ON, or SCREEN_RUNNING
// when its window could not be made.
int screen_finished();

// Callback of the named buttons Next (id 1), Exit (id 2) and OK (id 0);
// event 0 is a press, 1 a release, others are ignored.
void panel_button_event(int id, int event);
// Callback of the arrow buttons beside the lists: 0 TypesUp, 1 TypesDn,
// 2 DrivesUp, 3 DrivesDn; acts on presses only.
void arrow_button_event(int id, int event);

// Key handlers of the focus ring's controls.
int edit_key(int key);
int button_key(int key);
int type_list_key(int key);
int drive_list_key(int key);

// Refills the panel's drive list with the drives of type `row`, or shows
// [Strings] ErrNoSpace in its place when that type has none.
void on_type_changed(int row);

// The colours of list rows and of the selected row, as 5-bit components.
void set_text_color(int r, int g, int b);
void set_text_highlight_color(int r, int g, int b);
