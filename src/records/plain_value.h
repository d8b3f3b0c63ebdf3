// The records' plain values (identifiers, numbers, flags, the data link
// type): a setter of one accepts every value, stores it and reports
// success, the same for every record.

#ifndef ORVANEL_RECORDS_PLAIN_VALUE_H_
#define ORVANEL_RECORDS_PLAIN_VALUE_H_

namespace orvanel {

template <typename T>
inline unsigned long StorePlain(T* member, T value) {
  *member = value;
  return 1;
}

}  // namespace orvanel

#endif  // ORVANEL_RECORDS_PLAIN_VALUE_H_
