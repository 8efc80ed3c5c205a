// An installation without screens. The installer's run (installer_main)
// goes as always; in place of its full-screen steps this module installs
// stages that choose the install type and the destination from the
// options, do what the installing screen does (copy, registry entries,
// shortcuts, uninstaller, log, rollback on cancel) and report the end, and
// a front end that writes messages and a progress bar to standard error.
// An interrupt (SIGINT, SIGTERM) is the user's Escape answered with yes:
// the copy stops between two blocks and what was installed is removed.
#pragma once

#include <string>
#include <vector>

#include "grinstall/unattended_options.h"
#include "os/mutex.h"

// Exit statuses of an unattended run.
enum UnattendedStatus : int { UNATTENDED_COMPLETED = 0, UNATTENDED_FAILED = 1, UNATTENDED_CANCELLED = 2 };

// Installs with `options`; `args` is the argument list (program path
// first), of which the first options.installer_arg_count items go to
// installer_main. `startup_mutex` is the program's start-up mutex, closed
// when the installation proper starts (its title mutex guards it from
// then on). A run that completed but reported a failure on the way (a file
// not copied, an End program not started) counts as failed.
UnattendedStatus unattended_run(const UnattendedOptions& options, const std::vector<std::string>& args,
                                os::Mutex& startup_mutex);

// What an interrupt does: asks the running installation to cancel.
// Safe inside a signal handler.
void unattended_request_cancel();

// Ends an unfinished progress line on standard error. Safe inside a
// signal handler: the fatal-signal handler calls it before the process
// ends.
void unattended_emergency_stop();
