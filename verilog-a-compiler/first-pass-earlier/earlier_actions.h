// The grammar actions of the earlier first pass, one routine per action or
// per family of twin actions. Each takes the records of its rule's symbols.
#pragma once

#include "earlier.h"

using R = zeltsymrec*;

// Lists of names.
void actVarlistFirst(R name);
void actVarlistNext(R list, R name);

// Directives, comments and macro definitions.
void actComment(bool setLevel);
void actInclude();
void actIfdef(R name);
void actElsedef();
void actEndif();
void actDefineName(R name);
void actDefineHead(R name, R formals, bool builtinName);
void actDefineExpBody(R body);
void actDefineStatementBody(R body);
R actDefineParens(R inner);
void actDefineEnd(int form);

// The module frame.
void actModuleHead(R name, R ports);
void actModuleItemsDone(R items);
void actAnalogStart();
void actAnalogDone(R statement);
void actModuleEnd();

// Module declarations, branches and parameters.
void actModuleDirection(R list, int keyword);
void actElectrical(R list);
void actModuleVariable(R list, int keyword);
void actBranchSingle(R node);
void actBranchPair(R first, R second);
void actBranchDeclaration(R nodes, R name);
void actParameter(R name, R value, int isdevice, int type);
void actParameterEnd(R name, R value, int type);
void actRange(R low, R high, bool exclude);

// Analog functions.
void actFunctionHead(R name, int type);
void actFunctionEnd();

// Statement sequences and local declarations.
void actStatementComment();
void actDirectionStart(int keyword);
void actDirection(R list, int keyword);
void actLocalReal(R list);
void actLocalInteger(R list);
void actLocalGenvar(R list);

// Simple statements and blocks.
void actSimpleStatement(R statement);
void actNamedBegin();
void actNamedEnd(R blockName);
void actBegin();
void actEnd(R body);

// Conditionals, loops and case.
void actIfCond(R cond);
void actElse(R thenPart);
void actIfRestElse(R elsePart);
void actIfRest(R thenPart);
void actIfEnd();
void actForStart();
void actForAssign(R target, R value);
void actForInit(R init);
void actForCond(R cond);
void actForStep(R step);
void actForEnd(R body);
void actWhileCond(R cond);
void actWhileEnd(R body);
void actRepeatCount(R count);
void actRepeatEnd(R body);
void actCaseExpr(R expr);
void actParcaseFirst(R label);
void actParcaseNext(R item, R label);
void actCaseLabel(R item, bool withoutStatement);
void actCaseLabelEnd(R statement);
void actDefaultLabel();
void actDefaultEnd(R statement);
void actCaseItemsDone();
void actCaseClose();

// Calls and macro uses.
void actParamsFirst(R arg);
void actParamsNext(R list, R arg);
void actCallStatement(R fn, R args);
void actCallExpression(R fn, R args);
void actAnalogCall(R fn, R args, bool statement);
R actMacroStatement(R name);
R actMacroExpression(R name);
// form: 4 a statement, 14 an expression with a built-in name, 15 another.
R actMacroCall(R borrowed, R name, R args, int form);

// Assignments, contributions and branch access.
void actAssign(R target, R value);
void actContribution(R access, R nodes, R value, int kind);
void actAccess(R access, R nodes, int kind);

// Expressions.
void actLiteral(R literal, int type, const char* tokenName);
void actName(R name);
void actRepeatName(R name);
void actConditional(R cond, R a, R b);
void actCompare(R left, R right, const char* op);
void actArith(R left, R right, char op);
void actRepeatArith(R left, R right, char op);
R actNegate(R borrowed, R operand, bool repeat);
void actPower(R left, R right);
R actParens(R borrowed, R inner, bool repeat);
