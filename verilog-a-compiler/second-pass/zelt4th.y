%{
// Grammar of the equation language. The actions write the translation to the
// equation source as soon as a construct is reduced.
#include "zelt4th.h"

#define CHK \
  if (ZeltAbortParse) YYABORT
%}

/* The empty case body may stand before a statement or end the item: the
   parser reads the statement (the 20 expected shift/reduce conflicts, one per
   token that starts a statement). */
%expect 20
%define api.prefix {zeltyy}
%define api.value.type {struct szeltsymrec *}

%token TK_NEW_EXEC 258
%token TK_INTEG 259
%token TK_FLOAT 260
%token TK_VAR 261
%token TK_CHAR 262
%token TK_FNCT 263
%token TK_ANALFUNC 264
%token TK_EVALFUNC 265
%token TK_STRING 266
%token TK_V 267
%token TK_I 268
%token TK_INITIAL_MODEL 269
%token TK_COMMENT 270
%token TK_RESERVED 271
%token TK_BEGIN 272
%token TK_END 273
%token TK_DOUBLE 274
%token TK_DOUBLEREC 275
%token TK_INT 276
%token TK_IF 277
%token TK_ELSE 278
%token TK_FOR 279
%token TK_SWITCH 280
%token TK_CASE 281
%token TK_WHILE 282
%token TK_DDX 283
%token TK_BREAK 284
%token TK_DEFAULT 285
%token TK_ASSIGN 286
%token TK_POW 287
%token TK_RETURN1 288
%token TK_RETURN2 289
%token TK_DECREMENT 290
%token TK_INCREMENT 291
%token TK_NE 292
%token TK_EQU 293
%token TK_AND 294
%token TK_OR 295
%token TK_LT 296
%token TK_GT 297
%token TK_LE 298
%token TK_GE 299
%token TK_PRINTF 310

/* Loosest first; the conditional groups to the right, as in C. Unary '*'
   and '&' bind as tightly as the unary minus, as in C: "*p + 1" is
   "(*p) + 1", and a by-address argument "*lo" in "v > *lo ? v : *lo" is the
   operand of the comparison, never the head of the conditional. */
%right '?' ':'
%left TK_NE TK_EQU TK_AND TK_OR TK_LT TK_GT TK_LE TK_GE
%left '+' '-'
%left '*' '/'
%right TK_POW
%precedence UMINUS UDEREF

/* The else belongs to the nearest if. */
%precedence NOELSE
%precedence TK_ELSE

%%

source
  : %empty
  | source top_item
  ;

name_list
  : TK_VAR { $$ = $1; $$->val = zeltText($1->name); $$->nbarg = 1; }
  | '*' TK_VAR { $$ = $2; $$->val = zeltText(zeltFormat("*%s", $2->name)); $$->nbarg = 1; }
  | name_list ',' TK_VAR
      { $$ = $1; $$->val = zeltText(zeltFormat("%s, %s", $1->val, $3->name)); $$->nbarg++; }
  | name_list ',' '*' TK_VAR
      { $$ = $1; $$->val = zeltText(zeltFormat("%s, *%s", $1->val, $4->name)); $$->nbarg++; }
  ;

top_item
  : TK_NEW_EXEC { }
  | TK_COMMENT { zeltTopComment($1->name, true); }
  | TK_RESERVED { }
  | TK_DOUBLEREC name_list TK_NEW_EXEC { zeltTopDecl($2, 11); }
  | TK_INT name_list TK_NEW_EXEC { zeltTopDecl($2, 12); }
  | TK_DOUBLEREC TK_ANALFUNC { zeltStartFunction($2, 13); }
    name_list ')' { zeltOut("%s)", $4->val); zeltFunctionHeader($4); }
    declarations TK_BEGIN { zeltOut("\n{"); ZeltPrintLevel += 3; }
    statements TK_END { zeltEndAnalogFunction(); }
  | TK_INT TK_ANALFUNC { zeltStartFunction($2, 17); }
    name_list ')' { zeltOut("%s)", $4->val); zeltFunctionHeader($4); }
    declarations TK_BEGIN { zeltOut("\n{"); ZeltPrintLevel += 3; }
    statements TK_END { zeltEndAnalogFunction(); }
  | TK_INT TK_EVALFUNC { zeltStartFunction($2, 21); }
    name_list ')' { zeltEvaluateHead($4); }
    declarations TK_BEGIN { zeltEvaluatePrologue(); }
    statements { }
    TK_END { zeltEvaluateEpilogue(); }
  | error TK_NEW_EXEC { yyerrok; }
  ;

declarations
  : declaration
  | declarations declaration
  ;

declaration
  : TK_COMMENT { zeltTopComment($1->name, false); }
  | TK_DOUBLE name_list TK_NEW_EXEC { zeltDeclareParams($2, 30); }
  | TK_DOUBLEREC name_list TK_NEW_EXEC { zeltDeclareParams($2, 31); }
  | TK_INT name_list TK_NEW_EXEC { zeltDeclareParams($2, 32); }
  | error TK_NEW_EXEC { yyerrok; }
  ;

statements
  : statement
  | statements statement
  ;

statement
  : TK_COMMENT { zeltStmtComment($1->name); }
  | TK_PRINTF { std::fputs($1->val, zeltyyout); }
  | TK_INITIAL_MODEL { zeltInitialModel(); } statement { zeltInitialModelEnd(); }
  | TK_DOUBLE name_list TK_NEW_EXEC { zeltLocalDecl($2, 39); }
  | TK_DOUBLEREC name_list TK_NEW_EXEC { zeltLocalDecl($2, 40); }
  | TK_INT name_list TK_NEW_EXEC { zeltLocalDecl($2, 41); }
  | simple_statement TK_NEW_EXEC { zeltStatementFrame($1); CHK; }
  | TK_RETURN1 expression TK_NEW_EXEC { zeltReturn($2); }
  | TK_RETURN2 expression ')' TK_NEW_EXEC { zeltReturn($2); }
  | TK_BEGIN { zeltBlockBegin(); } statements TK_END { zeltBlockEnd(); }
  | TK_IF expression ')' { zeltIfHead($2); } if_body { zeltIfEnd(); }
  | TK_FOR { zeltForBegin(); } for_assign TK_NEW_EXEC { zeltForInit($3); CHK; }
    expression TK_NEW_EXEC { zeltForCond($6); CHK; }
    for_assign ')' { zeltForStep($9); CHK; }
    statement { zeltForEnd(); }
  | TK_WHILE expression ')' { zeltWhileHead($2); } statement { zeltWhileEnd(); }
  | TK_SWITCH expression ')' TK_BEGIN { zeltSwitchHead($2); } case_items { } TK_END
      { zeltSwitchEnd(); }
  | TK_BREAK TK_NEW_EXEC { zeltBreak(); }
  | error TK_NEW_EXEC { yyerrok; }
  ;

for_assign
  : TK_VAR '=' expression { $$ = zeltForAssign($1, $3); CHK; }
  ;

case_items
  : case_item
  | case_items case_item
  ;

case_statements
  : %empty { $$ = nullptr; }
  | statement
  | case_statements statement
  ;

case_value
  : TK_INTEG
  | TK_CHAR
  ;

case_item
  : TK_CASE case_values ':' { zeltCaseBody(); } case_statements { zeltCaseEnd(); }
  | TK_DEFAULT ':' { zeltDefaultHead(); } statement { zeltCaseEnd(); }
  ;

case_values
  : case_value { zeltCaseValue($1); }
  | case_values ',' case_value { zeltCaseValue($3); }
  ;

if_body
  : statement TK_ELSE { zeltElse(); } statement
  | statement %prec NOELSE
  ;

call_arguments
  : expression { $$ = zeltCallArgFirst($1); }
  | call_arguments ',' expression { $$ = zeltCallArgNext($1, $3); }
  ;

/* An argument list follows the name of the called function: $0 is its
   token, so that each argument is written as its formal argument takes it. */
arguments
  : expression { $$ = zeltArgFirst($0, $1); }
  | arguments ',' expression { $$ = zeltArgNext($0, $1, $3); }
  ;

node_list
  : TK_VAR { $$ = zeltNodeListFirst($1); CHK; }
  | node_list ',' TK_VAR { $$ = zeltNodeListNext($1, $3); CHK; }
  ;

simple_statement
  : TK_VAR '=' expression { $$ = zeltAssignRecord($1, $3, false); CHK; }
  | '*' TK_VAR '=' expression { $$ = zeltAssignRecord($2, $4, true); CHK; }
  | TK_V node_list ')' TK_ASSIGN expression { $$ = zeltContribution($1, $2, $5, true); CHK; }
  | TK_I node_list ')' TK_ASSIGN expression { $$ = zeltContribution($1, $2, $5, false); CHK; }
  | TK_ANALFUNC arguments ')' { $$ = zeltCallStatement($1, $2); CHK; }
  ;

expression
  : TK_INTEG { $$ = zeltExprLiteral($1, TK_INTEG); }
  | TK_FLOAT { $$ = zeltExprLiteral($1, TK_FLOAT); }
  | TK_STRING { $$ = zeltExprLiteral($1, TK_STRING); }
  | TK_VAR { $$ = zeltExprVar($1); }
  | TK_VAR TK_DECREMENT { $$ = zeltExprIncDec($1, TK_DECREMENT); }
  | TK_VAR TK_INCREMENT { $$ = zeltExprIncDec($1, TK_INCREMENT); }
  | TK_DDX expression ',' TK_VAR ')' { $$ = zeltExprDdx($1, $2, $4); }
  | expression '?' expression ':' expression { $$ = zeltExprCond($1, $3, $5); }
  | TK_V node_list ')' { $$ = zeltExprBranch($1, $2, true); }
  | TK_I node_list ')' { $$ = zeltExprBranch($1, $2, false); }
  | TK_FNCT call_arguments ')' { $$ = zeltExprBuiltin($1, $2); CHK; }
  | TK_ANALFUNC arguments ')' { $$ = zeltExprModuleCall($1, $2); CHK; }
  | expression TK_NE expression { $$ = zeltExprCompare($1, $3, "!="); }
  | expression TK_EQU expression { $$ = zeltExprCompare($1, $3, "=="); }
  | expression TK_AND expression { $$ = zeltExprCompare($1, $3, "&&"); }
  | expression TK_OR expression { $$ = zeltExprCompare($1, $3, "||"); }
  | expression TK_LT expression { $$ = zeltExprCompare($1, $3, "<"); }
  | expression TK_GT expression { $$ = zeltExprCompare($1, $3, ">"); }
  | expression TK_LE expression { $$ = zeltExprCompare($1, $3, "<="); }
  | expression TK_GE expression { $$ = zeltExprCompare($1, $3, ">="); }
  | expression '+' expression { $$ = zeltExprSum($1, $3); CHK; }
  | expression '-' expression { $$ = zeltExprDiff($1, $3); CHK; }
  | expression '*' expression { $$ = zeltExprProduct($1, $3); CHK; }
  | expression '/' expression { $$ = zeltExprQuotient($1, $3); CHK; }
  | '-' expression %prec UMINUS { $$ = zeltExprNeg($2); }
  | '*' expression %prec UDEREF { $$ = zeltExprPtr($2, ZELT_DEREF_TYPE); }
  | '&' expression %prec UDEREF { $$ = zeltExprPtr($2, ZELT_ADDRESS_TYPE); }
  | expression TK_POW expression { $$ = $1; }
  | '(' expression ')' { $$ = zeltExprParen($2); }
  ;

%%

int ZeltAbortParse = 0;

int zeltyyerror(const char* message) { return zeltReportSyntaxError(message, zeltyytext); }
