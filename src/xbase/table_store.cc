/*
 * Forwards each call to the object's one TableState and turns the answer into the number callers
 * see. Face gives 1 or 0, while OpenTable and the numeric reads let a failure code through, so
 * non-zero there is no proof of success. Position in the walk, pending record and last error all
 * live in TableState.
 */
#include "xbase/table_store.h"

#include "xbase/table_state.h"

using orvanel::Status;
using orvanel::TableState;

namespace {

// The faces' results: 1 for success, 0 for failure.
unsigned long Face(bool ok) { return ok ? 1 : 0; }
unsigned long Face(Status s) { return Face(s.ok()); }

}  // namespace

CXDataBase::CXDataBase() : state_(new TableState) {}

// Defaulted here because unique_ptr needs the complete TableState to delete it. That closes the
// table and drops the result, so only CloseTable tells of a failure.
CXDataBase::~CXDataBase() = default;

void CXDataBase::SetTableName(const char* name) { state_->set_name(name); }

unsigned long CXDataBase::Reset() {
  state_->definition()->Reset();
  return 1;
}

unsigned long CXDataBase::AddField(const char* name, const char* type, unsigned short width,
                                   unsigned short decimals) {
  return state_->definition()->AddField(name, type, width, decimals) ? 1 : 0;
}

unsigned long CXDataBase::AddTag(const char* tag, const char* key, const char* filter,
                                 int reserved1, int reserved2) {
  return state_->definition()->AddTag(tag, key, filter, reserved1, reserved2) ? 1 : 0;
}

unsigned long CXDataBase::Zap() { return Face(state_->Zap()); }

// 0 means that a step of closing failed, not that the table is still open: Close lets go of the
// files either way.
unsigned long CXDataBase::CloseTable() { return Face(state_->Close()); }

unsigned long CXDataBase::AddRecord() { return Face(state_->AddRecord()); }

unsigned long CXDataBase::WriteField(const char* field, const char* text) {
  return Face(state_->WriteText(field, text));
}

namespace {

// Negating the int itself would overflow for its lowest value. In uint64_t, -5 becomes 2^64 - 5
// and 0 minus that wraps to 5; -2147483648 gives 2147483648.
uint64_t Magnitude(int value) {
  return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

}  // namespace

unsigned long CXDataBase::WriteField(const char* field, int value) {
  return Face(state_->WriteNumber(field, value < 0, Magnitude(value)));
}

unsigned long CXDataBase::WriteField(const char* field, unsigned long value) {
  return Face(state_->WriteNumber(field, false, value));
}

unsigned long CXDataBase::PerformChanges() { return Face(state_->Commit()); }

unsigned long CXDataBase::GoTop() { return Face(state_->First()); }

unsigned long CXDataBase::GoNext() { return Face(state_->Next()); }

unsigned long CXDataBase::ReadField(const char* field, char* buffer, unsigned short size) {
  return Face(state_->ReadText(field, buffer, size));
}

// Face would flatten damaged data (13) to the same 0 as a missing record or field.
unsigned long CXDataBase::ReadField(const char* field, unsigned long* value) {
  return orvanel::ReadResult(state_->ReadNumber(field, value));
}

int CXDataBase::FieldPosition(const char* name) { return state_->FieldPosition(name); }

unsigned long CXDataBase::ReadFieldAt(int position, char* buffer, unsigned short size) {
  return Face(state_->ReadTextAt(position, buffer, size));
}

unsigned long CXDataBase::ReadFieldAt(int position, unsigned long* value) {
  return orvanel::ReadResult(state_->ReadNumberAt(position, value));
}

orvanel::RowView CXDataBase::CurrentRow() { return state_->CurrentRow(); }

unsigned long CXDataBase::WriteFieldAt(int position, const char* text) {
  return Face(state_->WriteTextAt(position, text));
}

unsigned long CXDataBase::WriteFieldAt(int position, const char* text, size_t length) {
  return Face(state_->WriteTextAt(position, text, length));
}

unsigned long CXDataBase::WriteFieldAt(int position, int value) {
  return Face(state_->WriteNumberAt(position, value < 0, Magnitude(value)));
}

unsigned long CXDataBase::WriteFieldAt(int position, unsigned long value) {
  return Face(state_->WriteNumberAt(position, false, value));
}

// Takes effect only when set after OpenTable or CreateTable: both start with a Close, which clears
// the pack and flush flags.
void CXDataBase::SetPackOn() { state_->set_pack_on(); }

void CXDataBase::SetFlushOn() { state_->set_flush_on(); }

unsigned long CXDataBase::GetLastSystemError() const { return state_->last_error().code(); }

CXDataBaseL::CXDataBaseL() = default;

CXDataBaseL::~CXDataBaseL() = default;

unsigned long CXDataBaseL::CreateTable() { return Face(state_->Create()); }

// Compare the result with 1: failures come back as their codes, and Open turns a code 1 into 31 so
// that it cannot pass for success.
unsigned long CXDataBaseL::OpenTable() {
  const Status s = state_->Open();
  return s.ok() ? 1 : s.code();
}
