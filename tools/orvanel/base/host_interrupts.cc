/*
 * Ties the registry's handles and the count of holders to the lifetimes of objects.
 */
#include "base/host_interrupts.h"

#include "fsbase/interrupt.h"

namespace orvanel_cli {

RemovedOnInterrupt::RemovedOnInterrupt(const std::filesystem::path& path, Made what)
    : slot_(RegisterRemoval(path, what)) {}

RemovedOnInterrupt::~RemovedOnInterrupt() { UnregisterRemoval(slot_); }

void RemovedOnInterrupt::Release() {
  UnregisterRemoval(slot_);
  // The destructor still runs after this; -1 keeps it from freeing a slot that another
  // registration has taken since.
  slot_ = -1;
}

InterruptsHeld::InterruptsHeld() { ChangeHolders(1); }

InterruptsHeld::~InterruptsHeld() {
  if (ChangeHolders(-1) == 0) EndIfInterrupted();
}

bool Interrupted() { return orvanel::fsbase::EndRequested() != 0; }

}  // namespace orvanel_cli
