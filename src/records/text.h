// Text is the growable string object behind the texts that records and the
// catalog own: public headers refer to it only through a pointer, so that
// no standard-library type appears in an exported class's layout.

#ifndef ORVANEL_RECORDS_TEXT_H_
#define ORVANEL_RECORDS_TEXT_H_

#include <string>

namespace orvanel {

class Text {
 public:
  std::string value;
};

}  // namespace orvanel

#endif  // ORVANEL_RECORDS_TEXT_H_
