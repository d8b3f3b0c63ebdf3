/*
 * Describes the four tables of a catalog as constant data: their fields, their tags and the orders
 * in which operations visit them. Layout joins a field array with its row order, and
 * CatalogTableLayout hands out the finished description by the table's place in the CatalogTable
 * enum. Field arrays, row orders and enum places refer to each other by position, so a change to
 * one has to be carried through to the others.
 */
#include "catalog/catalog_layout.h"

#include "orvanel/CXCatalog.h"

namespace orvanel {

namespace {

// Identifiers and the other numbers have five digits; names and addresses
// thirty characters; info files and data path lists the widest text a
// field can hold.
const unsigned short kNumberWidth = 5;
const unsigned short kShortText = 30;
const unsigned short kLongText = 254;

// The position of a field here is the number that kCategoryRowOrder refers to; inserting or moving
// a field shifts the meaning of those numbers.
const FieldLayout kCategoryFields[] = {
    {CXCatalogCategory::m_cszCategoryIDFld, "N", kNumberWidth},
    {CXCatalogCategory::m_cszParentCategoryIDFld, "N", kNumberWidth},
    {CXCatalogCategory::m_cszCategoryNameFld, "C", kShortText},
    {CXCatalogCategory::m_cszServiceIDFld, "N", kNumberWidth},
    {CXCatalogCategory::m_cszInfoFileFld, "C", kLongText},
};
// The data channel comes before the address in the file, although the
// address is written first.
const FieldLayout kServiceFields[] = {
    {CXCatalogSvc::m_cszServiceIDFld, "N", kNumberWidth},
    {CXCatalogSvc::m_cszDataChannelFld, "N", kNumberWidth},
    {CXCatalogSvc::m_cszProtocolAddressFld, "C", kShortText},
    {CXCatalogSvc::m_cszServiceTypeFld, "N", kNumberWidth},
    {CXCatalogSvc::m_cszDataPathIDFld, "C", kLongText},
};
const FieldLayout kBroadcasterFields[] = {
    {CXBroadcaster::m_cszBroadcasterIDFld, "N", kNumberWidth},
    {CXBroadcaster::m_cszAcronymFld, "C", kShortText},
};
const FieldLayout kDataPathFields[] = {
    {CXDataPath::m_cszDataPathIDFld, "N", kNumberWidth},
    {CXDataPath::m_cszBroadcasterIDFld, "N", kNumberWidth},
    {CXDataPath::m_cszDataLinkTypeFld, "N", kNumberWidth},
};

// Both arrays must have the same N, so a row order that is longer or shorter than its fields does
// not compile. Its numbers are places in fields: for the service table {0, 2, 1, 3, 4} takes the
// protocol address, fields[2], second and the data channel, fields[1], third.
template <size_t N>
TableLayout Layout(const char* prefix, const FieldLayout (&fields)[N], const char* tag,
                   const unsigned char (&row_order)[N]) {
  static_assert(N <= kMaxCatalogFields, "a catalog table has at most five fields");
  return TableLayout{prefix, fields, N, tag, row_order};
}

}  // namespace

const char kCatalogTagKey[] = "ID";
const char kCatalogTagFilter[] = ".NOT. DELETED()";

// Opening stops at the first failure: if the broadcaster table does not open, category and service
// stay open and data path is not tried.
const CatalogTable kCreateOrder[kCatalogTableCount] = {kCategoryTable, kServiceTable,
                                                       kBroadcasterTable, kDataPathTable};
// DestroyCatalog goes through the whole list even when a table could not be removed.
const CatalogTable kDestroyOrder[kCatalogTableCount] = {kBroadcasterTable, kDataPathTable,
                                                        kCategoryTable, kServiceTable};
const CatalogTable kReleaseOrder[kCatalogTableCount] = {kServiceTable, kCategoryTable,
                                                        kBroadcasterTable, kDataPathTable};

// The entries must follow the enum's order, since the index alone picks the layout. The returned
// reference stays valid until the program ends.
const TableLayout& CatalogTableLayout(size_t which) {
  // Built on first use: the names are other files' constants.
  static const TableLayout kTables[kCatalogTableCount] = {
      Layout(CXCatalog::m_cszCatalogCategoryDBName, kCategoryFields, CXCatalogCategory::m_cszIDIdx,
             kCategoryRowOrder),
      Layout(CXCatalog::m_cszCatalogServiceDBName, kServiceFields,
             CXCatalogSvc::m_cszCatalogSvcIDIdx, kServiceRowOrder),
      Layout(CXCatalog::m_cszCatalogBroadcasterDBName, kBroadcasterFields,
             CXBroadcaster::m_cszBroadcasterIDIdx, kBroadcasterRowOrder),
      Layout(CXCatalog::m_cszCatalogDataPathDBName, kDataPathFields, CXDataPath::m_cszDataPathIDIdx,
             kDataPathRowOrder),
  };
  // An index of 4 or more yields the category layout instead of reading past the array, so callers
  // get no sign that it was out of range.
  return kTables[which < kCatalogTableCount ? which : 0];
}

}  // namespace orvanel
