// Texts across the C interface: UTF-8 on the caller's side, code page 1252
// in the tables, each field's width counted in 1252 bytes. Nothing is cut:
// a text that does not fit is refused with its own result.

#ifndef ORVANEL_CAPI_TEXTS_H_
#define ORVANEL_CAPI_TEXTS_H_

#include <cstddef>
#include <string>

namespace orvanel {
namespace capi {

// `utf8`, read up to its NUL or `capacity` bytes (a member without a NUL
// is refused), in 1252 and at most `width` bytes long: ORV_OK, or
// ORV_E_NOT_UTF8, ORV_E_UNMAPPABLE or ORV_E_TOO_LONG with *why saying
// which character or how long. `what` names the field in messages.
int TextIn(const char* utf8, size_t capacity, size_t width, const char* what, std::string* cp1252,
           std::string* why);

// 1252 bytes into a caller's member of `capacity` bytes, as UTF-8 and a
// NUL. The members are sized for their field's widest text, so only a
// damaged table gives more: ORV_E_BUFFER then, the member left empty.
int TextOut(const char* cp1252, size_t length, char* utf8, size_t capacity);

}  // namespace capi
}  // namespace orvanel

#endif  // ORVANEL_CAPI_TEXTS_H_
