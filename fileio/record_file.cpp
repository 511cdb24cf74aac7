#include "fileio/record_file.h"

#include "fileio/text_file.h"

namespace popr {

// TODO(output): placeholder bodies until record files land.
void BindRecordFile(FileRec& f, const String& name) {
  f.Name = name;
  f.Mode = fmClosed;
}
void CreateRecordFile(FileRec& f, uint16_t recSize) {
  f.Mode = fmInOut;
  f.RecSize = recSize;
}
void WriteRecord(FileRec&, const uint8_t*) {}
void CloseRecordFile(FileRec& f) { f.Mode = fmClosed; }

}  // namespace popr
