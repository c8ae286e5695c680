#include "engine/util/bank_list.h"

// Placeholder until this subsystem's registry is built; the owner replaces this file.
void CreateBankList() {}
void FreeBankList() {}
