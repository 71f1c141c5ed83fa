// The fields of the machine record that two runs of one program must agree
// on, the one list that the differential test and the differential fuzz
// target compare: every field of the record but the decoded stream, which
// only the fast loop reads. The stack counts only as far as it is in use.
#pragma once

#include <cstddef>
#include <vector>

#include "vsm.h"

struct VsmField {
  const char *name;
  const void *data;
  std::size_t size;  // bytes compared
  std::size_t full;  // bytes the field takes in the record
};

inline std::vector<VsmField> VsmFields(const VsmRecord &r) {
  const std::size_t used = static_cast<std::size_t>(r.stackCnt < 0 ? 0 : r.stackCnt) * sizeof(Word);
#define VSM_FIELD(f) \
  { #f, &r.f, sizeof r.f, sizeof r.f }
  return {
      VSM_FIELD(mode),
      VSM_FIELD(pc),
      VSM_FIELD(line),
      VSM_FIELD(flag),
      VSM_FIELD(stackCnt),
      {"stackBuf", r.stackBuf, used < sizeof r.stackBuf ? used : sizeof r.stackBuf,
       sizeof r.stackBuf},
      VSM_FIELD(codeCnt),
      VSM_FIELD(codeBuf),
      VSM_FIELD(workCnt),
      VSM_FIELD(workBuf),
      VSM_FIELD(varCnt),
      VSM_FIELD(varBuf),
      VSM_FIELD(adrCnt),
      VSM_FIELD(adrBuf),
      VSM_FIELD(codeLost),
      VSM_FIELD(workStrCnt),
      VSM_FIELD(varIndex),
      VSM_FIELD(adrHash),
      VSM_FIELD(stop),
      VSM_FIELD(stopLine),
      VSM_FIELD(stopPc),
      VSM_FIELD(stopReport),
  };
#undef VSM_FIELD
}

// The fields that no comparison reads.
inline std::vector<VsmField> VsmFieldsLeftOut(const VsmRecord &r) {
  return {{"steps", r.steps, 0, sizeof r.steps}};
}
