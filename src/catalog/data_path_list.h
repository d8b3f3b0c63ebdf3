// A service's data path identifiers travel in its table row as one text:
// each identifier in decimal followed by a comma, as in "3,17,". A service
// holds ten entries, and an entry 0 ends its list.

#ifndef ORVANEL_CATALOG_DATA_PATH_LIST_H_
#define ORVANEL_CATALOG_DATA_PATH_LIST_H_

namespace orvanel {

const int kDataPathListEntries = 10;

// The longest text and its NUL: ten five-digit entries with their commas.
const int kDataPathListTextSize = kDataPathListEntries * 6 + 1;

// Writes the text of the list into `text`, NUL-terminated: the entries
// from the first, up to the first 0 or all ten, each followed by ",".
// Empty when the first entry is 0. Returns the text's length. Formatted in
// place, as every service added formats one.
int DataPathListText(const unsigned short (&ids)[kDataPathListEntries],
                     char (&text)[kDataPathListTextSize]);

// Reads a text back into ten entries. Pieces between commas that are empty
// are skipped; the first ten others fill the entries in order, the rest
// are ignored. A piece is read as a decimal number (leading white space,
// an optional sign, then digits up to the first other character; no digits
// gives 0) of which the low 16 bits are kept. Entries not filled are 0.
// Accepts any text; never fails.
void ParseDataPathList(const char* text, unsigned short (&ids)[kDataPathListEntries]);

}  // namespace orvanel

#endif  // ORVANEL_CATALOG_DATA_PATH_LIST_H_
