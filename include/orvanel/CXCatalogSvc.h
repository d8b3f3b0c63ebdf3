// CXCatalogSvc is the record of one data service: its identifier, protocol
// address, data channel, service type, free flag, up to ten data path
// identifiers, and the encoded protocol address, the 18-character text in
// which a catalog carries the protocol address and the free flag.
//
// The protocol address and the encoded text are independent fields: only
// EncodeProtocolAddress and DecodeProtocolAddress carry values between them.
// A record read from a catalog has protocol address 0 and the encoded text
// set; DecodeProtocolAddress then yields the address and the free flag.
//
// The encoded text is 18 bytes of scrambled binary, none of them 0, not a
// text of any code page: it passes unchanged into the service table's
// Address field (30 bytes wide), which is marked as holding code page
// 1252, and many encoded texts hold bytes that 1252 leaves undefined, so a
// reader of the table that decodes the field as 1252 text fails on them.
// The data path list goes into its field (254 bytes) as decimal numbers.

#ifndef ORVANEL_CXCATALOGSVC_H_
#define ORVANEL_CXCATALOGSVC_H_

#include "orvanel/CXErrorManager.h"

class ORVANEL_API CXCatalogSvc : public CXErrorManager {
 public:
  // Error codes; the record's last error is one of them from construction on.
  static const unsigned long NO_ERROR_CODE = 800;        // "No error"
  static const unsigned long INSUFFICIENT_BUFFER = 801;  // "Insufficient buffer."
  static const unsigned long BUFFER_TO_LARGE = 802;      // "Buffer is to large."

  static const char* const m_cszCatalogSvcDBName;    // "CatalogSvc"
  static const char* const m_cszCatalogSvcIDIdx;     // "IdIdx"
  static const char* const m_cszServiceIDFld;        // "ID"
  static const char* const m_cszProtocolAddressFld;  // "Address"
  static const char* const m_cszDataChannelFld;      // "DataChan"
  static const char* const m_cszServiceTypeFld;      // "Type"
  static const char* const m_cszDataPathIDFld;       // "DataPathID"

  // Last error NO_ERROR_CODE; every number 0 except the free flag, 1; an
  // empty data path list and an empty encoded text.
  CXCatalogSvc();
  // A copy takes every field and the last error.
  CXCatalogSvc(const CXCatalogSvc& source);
  // Assignment takes every field; the target keeps its own last error.
  CXCatalogSvc& operator=(const CXCatalogSvc& source);
  virtual ~CXCatalogSvc();

  // Every setter below accepts any value and returns 1.
  unsigned short GetID() const;
  unsigned long SetID(unsigned short id);
  unsigned long GetProtocolAddress() const;
  unsigned long SetProtocolAddress(unsigned long address);
  unsigned long GetDataChannel() const;
  unsigned long SetDataChannel(unsigned long channel);
  unsigned long GetServiceType() const;
  unsigned long SetServiceType(unsigned long type);
  // Encoding counts every non-zero value as set; decoding stores 0 or 1.
  unsigned long GetFree() const;
  unsigned long SetFree(unsigned long free);

  // The data path list: ten entries of unsigned short, 20 bytes; an entry 0
  // ends the list for the catalog. Sizes count bytes.
  //
  // GetDataPathID clears the first two entries of buffer (or its first size
  // bytes when size < 4); with size >= 20 it copies the 20 bytes of the list
  // and returns 1, else it sets INSUFFICIENT_BUFFER and returns 0.
  unsigned long GetDataPathID(unsigned short* const buffer, unsigned int size);
  // SetDataPathID empties the list; with size <= 20 it copies size bytes of
  // buffer to the start of the list and returns 1, else it sets
  // BUFFER_TO_LARGE and returns 0, leaving the list empty. Both operations
  // set NO_ERROR_CODE on success. A null buffer is refused with
  // INSUFFICIENT_BUFFER (by SetDataPathID only when size is 1 to 20: a size
  // of 0 just empties the list).
  unsigned long SetDataPathID(unsigned short* const buffer, unsigned int size);

  // The record's own encoded text, valid while the record lives.
  const char* GetEncodedProtocolAddress();
  // Copies at most the first 18 characters of text, then a NUL; characters
  // behind that NUL keep their content. Returns 1; a null text is refused
  // with 0 and changes nothing.
  unsigned long SetEncodedProtocolAddress(const char* text);
  // Encodes the protocol address and the free flag into the encoded text.
  // Returns 1.
  unsigned long EncodeProtocolAddress();
  // Decodes the encoded text into the protocol address and the free flag.
  // Returns 1 when the text's check byte matches; 0 when it does not, and
  // then the protocol address is 0 and the free flag is left. Decoding works
  // in place: afterwards the text is no longer an encoded protocol address.
  unsigned long DecodeProtocolAddress();

 protected:
  static const char* const M_LPCSZ_ERROR_MESSAGES[3];

 private:
  unsigned long SetLastError(unsigned long code);

  unsigned short m_usID;
  unsigned long m_ulProtocolAddress;
  char m_szEncodedProtocolAddress[19];
  unsigned long m_ulDataChannel;
  unsigned long m_ulServiceType;
  unsigned long m_ulFree;
  unsigned short m_ausDataPathID[10];
};

#endif  // ORVANEL_CXCATALOGSVC_H_
