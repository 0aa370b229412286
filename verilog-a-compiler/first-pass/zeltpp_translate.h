// The grammar actions of the first pass. Each takes and returns symbol
// records; the ones returning bool return false when the parse must end at
// once (the message has been printed and counted).
#pragma once

#include "zeltpp.h"

// Error recovery: at the top level, and inside modules and statements.
void ztRecoverTopLevel();
void ztRecoverInner();

// Top level.
void ztTopComment(zeltsymrec* comment);
void ztInclude(zeltsymrec* includeName);
void ztIfdef(zeltsymrec* name);
void ztElsedef(zeltsymrec* directive);
// Receives only the directive's record, not the name given to ztIfdef, so anything the closing
// step needs about that name has to be remembered between the calls.
void ztEndif(zeltsymrec* directive);
void ztDefineName(zeltsymrec* name);
void ztDefineArgs(zeltsymrec* name, zeltsymrec* list);
void ztDefineBodyExpr(zeltsymrec* expr);
// Gets a flag and no name, so the macro being closed is known only from state left by the earlier
// define actions. Pass 1 when the body was statements rather than an expression handed to
// ztDefineBodyExpr.
void ztDefineEnd(int statements);  // 1 after a body of statements
void ztModuleHeader(zeltsymrec* name, zeltsymrec* ports);
// A false result means the parse must stop at once; the message is already printed and counted, so
// the caller should not report it again.
bool ztAnalogStart();
void ztModuleEnd();
zeltsymrec* ztNameListFirst(zeltsymrec* name);
// Lists grow by one name per call: for a, b, c the grammar calls ztNameListFirst(a), then this
// with b and with c, each time passing in the record returned before.
zeltsymrec* ztNameListAdd(zeltsymrec* list, zeltsymrec* name);

// Module items.
void ztItemComment(zeltsymrec* comment);
void ztPortDirection(int which);  // 0 input, 1 output, 2 inout
void ztElectrical(zeltsymrec* list);
void ztModuleVars(int which, zeltsymrec* list);  // 0 real, 1 integer, 2 genvar
void ztBranch(zeltsymrec* pair, zeltsymrec* name);
void ztParameter(int isdevice, int type, zeltsymrec* name, zeltsymrec* expr);
// Neither bound comes with a parameter name, so this relies on ztParameter having run first for
// the same declaration.
void ztParamRange(zeltsymrec* lower, zeltsymrec* upper);
void ztParamExclude();
void ztParamEnd(int type);
void ztAlias(int isdevice, zeltsymrec* param, zeltsymrec* alias);
void ztAnalogFuncStart(int type, zeltsymrec* name);
void ztCsourFuncStart(int type, zeltsymrec* name);
bool ztNodeFuncStart(int isLimit, zeltsymrec* name);
// One closing action serves all three openers, so kind must match the one used: a function opened
// by ztNodeFuncStart with isLimit 1 closes with kind 3, and with isLimit 0 closes with kind 2.
bool ztFuncEnd(int kind, zeltsymrec* name);  // 0 analog, 1 csource, 2 initnode, 3 limitnode

// Statements.
void ztStatementComment(zeltsymrec* comment);
void ztInitialModel();
void ztSimpleStatement(zeltsymrec* stmt);
zeltsymrec* ztAssign(zeltsymrec* var, zeltsymrec* expr);
zeltsymrec* ztForAssign(zeltsymrec* var, zeltsymrec* expr);
zeltsymrec* ztContribution(zeltsymrec* tok, zeltsymrec* pair, zeltsymrec* expr, int isVoltage);
zeltsymrec* ztCallBuiltinStmt(zeltsymrec* fn, zeltsymrec* args);
zeltsymrec* ztCallStmt(zeltsymrec* fn, zeltsymrec* args);
zeltsymrec* ztMacroStmt(zeltsymrec* name);
zeltsymrec* ztMacroCallStmt(zeltsymrec* name, zeltsymrec* args);
void ztNamedBlockStart(zeltsymrec* name);
void ztNamedBlockEnd();
void ztPlainBlockStart();
void ztPlainBlockEnd();
void ztIf(zeltsymrec* cond);
// Takes no argument, so the matching condition can only come from state kept since ztIf.
void ztElse();
void ztForStart();
void ztForInit(zeltsymrec* assign);
void ztForCond(zeltsymrec* cond);
void ztForStep(zeltsymrec* assign);
void ztWhile(zeltsymrec* cond);
void ztRepeat(zeltsymrec* count);
void ztRepeatEnd();
// Check the result before going on to labels and items, since false ends the parse.
bool ztCaseStart(zeltsymrec* selector);
zeltsymrec* ztCaseLabelFirst(zeltsymrec* label);
zeltsymrec* ztCaseLabelAdd(zeltsymrec* labels, zeltsymrec* label);
void ztCaseItem(zeltsymrec* labels, int withStatement);
void ztCaseDefault();
void ztCaseEnd();
void ztDeclPort(int which, zeltsymrec* list);
void ztDeclVar(int which, zeltsymrec* list);  // 0 real, 1 integer
void ztDeclGenvar(zeltsymrec* list);
void ztPrologue();

// Node pairs and argument lists.
zeltsymrec* ztNodePair1(zeltsymrec* node);
zeltsymrec* ztNodePair2(zeltsymrec* first, zeltsymrec* second);
zeltsymrec* ztArgsFirst(zeltsymrec* expr);
zeltsymrec* ztArgsAdd(zeltsymrec* list, zeltsymrec* expr);

// Expressions.
zeltsymrec* ztLiteral(zeltsymrec* tok);
// Yields a go-on flag where the other expression actions yield a record, so the grammar must test
// it and not use it as a value.
bool ztExprName(zeltsymrec* name);
zeltsymrec* ztCond(zeltsymrec* c, zeltsymrec* a, zeltsymrec* b);
zeltsymrec* ztVoltage(zeltsymrec* tok, zeltsymrec* pair, int isVoltage);
zeltsymrec* ztVprev(zeltsymrec* tok, zeltsymrec* pair);
zeltsymrec* ztBuiltinCall(zeltsymrec* fn, zeltsymrec* args);
zeltsymrec* ztModuleCall(zeltsymrec* fn, zeltsymrec* args);
zeltsymrec* ztMacroUse(zeltsymrec* name);
zeltsymrec* ztMacroCall(zeltsymrec* name, zeltsymrec* args, int builtinName);
// The operator arrives as text, which lets one action cover many operators; ztCountBinary follows
// the same scheme for counts.
zeltsymrec* ztBinary(zeltsymrec* a, const char* op, zeltsymrec* b);
zeltsymrec* ztNegate(zeltsymrec* e);
zeltsymrec* ztPow(zeltsymrec* a, zeltsymrec* b);
zeltsymrec* ztParen(zeltsymrec* e);
zeltsymrec* ztCountLiteral(zeltsymrec* tok);
zeltsymrec* ztCountBinary(zeltsymrec* a, const char* op, zeltsymrec* b);
zeltsymrec* ztCountNegate(zeltsymrec* e);
zeltsymrec* ztCountParen(zeltsymrec* e);
