#pragma once

void CreateBankList();
void FreeBankList();
