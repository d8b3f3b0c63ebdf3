// A stand-in for the table store until the real one lands: every operation
// fails, so a catalog built on it creates and opens nothing. Delete this
// file when table_store.cc arrives.

#include "platform/table_store.h"

CXDataBase::CXDataBase() : state_(nullptr) {}
CXDataBase::~CXDataBase() {}
void CXDataBase::SetTableName(const char*) {}
unsigned long CXDataBase::Reset() { return 0; }
unsigned long CXDataBase::AddField(const char*, const char*, unsigned short,
                                   unsigned short) { return 0; }
unsigned long CXDataBase::AddTag(const char*, const char*, const char*, int,
                                 int) { return 0; }
unsigned long CXDataBase::Zap() { return 0; }
unsigned long CXDataBase::CloseTable() { return 1; }
unsigned long CXDataBase::AddRecord() { return 0; }
unsigned long CXDataBase::WriteField(const char*, const char*) { return 0; }
unsigned long CXDataBase::WriteField(const char*, int) { return 0; }
unsigned long CXDataBase::WriteField(const char*, unsigned long) { return 0; }
unsigned long CXDataBase::PerformChanges() { return 0; }
unsigned long CXDataBase::GoTop() { return 0; }
unsigned long CXDataBase::GoNext() { return 0; }
unsigned long CXDataBase::ReadField(const char*, char*, unsigned short) { return 0; }
unsigned long CXDataBase::ReadField(const char*, unsigned long*) { return 0; }
void CXDataBase::SetPackOn() {}
void CXDataBase::SetFlushOn() {}
CXDataBaseL::CXDataBaseL() {}
CXDataBaseL::~CXDataBaseL() {}
unsigned long CXDataBaseL::CreateTable() { return 0; }
unsigned long CXDataBaseL::OpenTable() { return 0; }
