// The catalog object: its held objects, copies, and configuration.

#include <cstdio>
#include <cstring>

#include "catalog/catalog_state.h"
#include "orvanel/CXCatalog.h"

const char* const CXCatalog::m_cszCatalogName = "CTLG";
const char* const CXCatalog::m_cszCatalogCategoryDBName = "CAT_";
const char* const CXCatalog::m_cszCatalogServiceDBName = "SVC_";
const char* const CXCatalog::m_cszCatalogBroadcasterDBName = "BRDC";
const char* const CXCatalog::m_cszCatalogDataPathDBName = "DPAT";

// The values stand in the class declaration; these definitions give the constants storage, so that
// they can also be used by address or reference.
const unsigned long CXCatalog::NO_ERROR_CODE;
const unsigned long CXCatalog::CAT_UNABLE_TO_ADD_OBJECT;

const char* const CXCatalog::M_LPCSZ_ERROR_MESSAGES[2] = {
    "No error",
    "Unable to add the object in the database.",
};

namespace {

// Gives up one holder's share and deletes the state when Unshare reports that nobody else holds
// it. Null is accepted.
void Release(orvanel::CatalogState* state) {
  if (state != nullptr && state->Unshare()) delete state;
}

}  // namespace

CXCatalog::CXCatalog() : CXErrorManager(), m_pState(nullptr), m_usServerID(0) { Init(); }

// Belongs to construction: it overwrites m_pState without releasing a state already held. The
// other methods rely on the pointer being set.
void CXCatalog::Init() { m_pState = new orvanel::CatalogState; }

CXCatalog::CXCatalog(const CXCatalog& source)
    : CXErrorManager(source), m_pState(source.m_pState), m_usServerID(source.m_usServerID) {
  // Copies share one state, so a path set through one is seen by the other; only m_usServerID is
  // kept per object.
  m_pState->Share();
}

CXCatalog& CXCatalog::operator=(const CXCatalog& source) {
  CXErrorManager::operator=(source);
  // Share before releasing, so that assigning a catalog to itself (or to a
  // copy of itself) never destroys the state it is about to keep.
  source.m_pState->Share();
  Release(m_pState);
  m_pState = source.m_pState;
  m_usServerID = source.m_usServerID;
  return *this;
}

CXCatalog::~CXCatalog() { Release(m_pState); }

unsigned long CXCatalog::GetServerID(unsigned short* out) {
  *out = m_usServerID;
  return 1;
}

unsigned short CXCatalog::GetServerID() { return m_usServerID; }

// Changes only the shared text that table names are built from. GetServerID returns m_usServerID,
// which opening a catalog sets.
void CXCatalog::SetServerID(unsigned long id) {
  // The identifier keeps its 32-bit meaning where unsigned long is wider.
  char text[16];
  // Pads to at least four lower-case digits: 418 gives "01a2". A larger number gives up to eight
  // digits, which text holds with its NUL.
  std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(id & 0xFFFFFFFFul));
  m_pState->server_id_text = text;
}

void CXCatalog::SetCatalogPath(const char* path) {
  if (path != nullptr) m_pState->catalog_path = path;
}

unsigned long CXCatalog::SetDBPath(const char* path) {
  if (path == nullptr) return 0;
  m_pState->db_path = path;
  return 1;
}

unsigned long CXCatalog::SetWorkingPath(const char* path) {
  if (path == nullptr) return 0;
  m_pState->working_path = path;
  return 1;
}

unsigned long CXCatalog::SetComputerNameA(const char* name) {
  delete[] m_pState->computer_name;
  // Cleared before the allocation, so that a throwing new does not leave a freed pointer in the
  // state. A null name ends here, with no name stored.
  m_pState->computer_name = nullptr;
  if (name != nullptr) {
    size_t length = std::strlen(name);
    m_pState->computer_name = new char[length + 1];
    std::memcpy(m_pState->computer_name, name, length + 1);
  }
  return 1;
}

unsigned long CXCatalog::Connect() { return 0; }

unsigned long CXCatalog::SetLastError(unsigned long code) {
  return CXErrorManager::SetLastError(code, NO_ERROR_CODE, M_LPCSZ_ERROR_MESSAGES);
}
