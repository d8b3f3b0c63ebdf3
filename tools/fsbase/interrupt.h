// A request from outside to end the program (an interrupt, a request to
// terminate, a closed terminal: SIGINT, SIGTERM, SIGHUP; on Windows the
// console's events), kept so that work which must not be cut short, the
// renames of a replacement above all, sees it at its next step, undoes what
// it did and only then ends the program as the request would have.

#ifndef ORVANEL_TOOLS_FSBASE_INTERRUPT_H_
#define ORVANEL_TOOLS_FSBASE_INTERRUPT_H_

namespace orvanel::fsbase {

// Records a request to end; safe in a signal handler and on the console
// handler's thread. The first request is the one kept.
void RequestEnd(int signal_number);

// The signal of the request recorded, 0 when none.
int EndRequested();

// Has every request recorded rather than acted on, from now on.
void RecordEndRequests();

// Ends the process as the request recorded would have ended it: by that
// signal with its default action (on Windows with the status of a
// console's Ctrl-C). Returns when no request was recorded.
void EndAsRequested();

// For tests: when the environment's ORVANEL_TEST_STOP names `point`, the
// process stops itself there (SIGSTOP) for its test to find it at that
// step, send it a signal and let it go on. Nothing on Windows.
void StopForTest(const char* point);

}  // namespace orvanel::fsbase

#endif  // ORVANEL_TOOLS_FSBASE_INTERRUPT_H_
