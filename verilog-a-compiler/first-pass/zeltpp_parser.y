/* Grammar of the first pass: a syntax-directed translator. Each rule's value
   is a symbol record whose val holds the C text built so far; statements and
   declarations are written as soon as they are reduced. */
%code requires {
#include "zeltpp.h"
#define ZELTYYSTYPE_IS_TRIVIAL 1
#define ZELTYYLTYPE_IS_TRIVIAL 1
}

%code {
#include "zeltpp_translate.h"
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
}

%define api.prefix {zeltyy}
%define api.value.type {zeltsymrec*}

%token TK_NEW_EXEC TK_POW TK_INTEG TK_FLOAT TK_VAR TK_FNCT TK_ANALFUNC TK_INITFUNC
%token TK_LIMITFUNC TK_CSOURFUNC TK_ENDLINE TK_STRING TK_V TK_I TK_BRANCH TK_VPREV
%token TK_INITIAL_MODEL TK_INCLUDESTR TK_INCLUDE TK_DEFINE TK_IFDEF TK_ENDIF TK_ELSEDEF
%token TK_MODULE TK_ENDMODULE TK_COMMENT TK_BEGIN TK_END TK_ANALOG TK_ENDFUNC TK_INPUT
%token TK_OUTPUT TK_INOUT TK_ELECTRICAL TK_REAL TK_NAMEINT TK_GENVAR TK_IF TK_ELSE
%token TK_MODEL TK_DEVICE TK_PARAMETER TK_FOR TK_CASE TK_WHILE TK_REPEAT TK_ENDCASE
%token TK_DEFAULT TK_FROM TK_EXCLUDE TK_ASSIGN TK_ALIAS TK_NE TK_EQU TK_AND TK_OR
%token TK_LT TK_GT TK_LE TK_GE NEG

%left '?' ':'
%left TK_NE TK_EQU TK_AND TK_OR TK_LT TK_GT TK_LE TK_GE
%left '+' '-'
%left '*' '/'
%precedence NEG
%right TK_POW

%%

source
  : %empty
  | source top_item
  ;

top_item
  : TK_NEW_EXEC
  | TK_COMMENT                  { ztTopComment($1); }
  | TK_INCLUDE TK_INCLUDESTR    { ztInclude($2); }
  | TK_IFDEF TK_VAR             { ztIfdef($2); }
  | TK_ELSEDEF                  { ztElsedef($1); }
  | TK_ENDIF                    { ztEndif($1); }
  | TK_DEFINE TK_VAR            { ztDefineName($2); } macro_body
  | TK_DEFINE TK_FNCT name_list ')'     { ztDefineArgs($2, $3); } macro_body
  | TK_DEFINE TK_ANALFUNC name_list ')' { ztDefineArgs($2, $3); } macro_body
  | module
  | error TK_NEW_EXEC                   { yyerrok; ztRecoverTopLevel(); }
  ;

module
  : TK_MODULE TK_ANALFUNC name_list ')' TK_NEW_EXEC  { ztModuleHeader($2, $3); }
    module_items TK_ANALOG                   { if (!ztAnalogStart()) YYABORT; }
    statement TK_ENDMODULE                   { ztModuleEnd(); }
  ;

name_list
  : TK_VAR                      { $$ = ztNameListFirst($1); }
  | name_list ',' TK_VAR        { $$ = ztNameListAdd($1, $3); }
  ;

macro_body
  : expression TK_ENDLINE           { ztDefineBodyExpr($1); ztDefineEnd(0); }
  | TK_INITIAL_MODEL ')' TK_ENDLINE { ztDefineEnd(0); }
  | macro_statements TK_ENDLINE     { ztDefineEnd(1); }
  ;

macro_statements
  : statement
  | '(' macro_statements ')'
  | macro_statements statement
  ;

/* ---- module items ---- */

module_items
  : module_item
  | module_items module_item
  ;

module_item
  : TK_NEW_EXEC
  | TK_COMMENT                          { ztItemComment($1); }
  | TK_INPUT name_list TK_NEW_EXEC              { ztPortDirection(0); }
  | TK_OUTPUT name_list TK_NEW_EXEC             { ztPortDirection(1); }
  | TK_INOUT name_list TK_NEW_EXEC              { ztPortDirection(2); }
  | TK_ELECTRICAL name_list TK_NEW_EXEC         { ztElectrical($2); }
  | TK_REAL name_list TK_NEW_EXEC               { ztModuleVars(0, $2); }
  | TK_NAMEINT name_list TK_NEW_EXEC            { ztModuleVars(1, $2); }
  | TK_GENVAR name_list TK_NEW_EXEC             { ztModuleVars(2, $2); }
  | TK_BRANCH node_pair ')' TK_VAR TK_NEW_EXEC  { ztBranch($2, $4); }
  | parameter_item
  | function_definition
  | error TK_NEW_EXEC                           { yyerrok; ZeltPrintLevel = 1; ztRecoverInner(); }
  ;

parameter_item
  : TK_MODEL TK_PARAMETER TK_REAL TK_VAR '=' expression     { ztParameter(0, 0, $4, $6); }
    opt_range TK_NEW_EXEC                                          { ztParamEnd(0); }
  | TK_DEVICE TK_PARAMETER TK_REAL TK_VAR '=' expression    { ztParameter(1, 0, $4, $6); }
    opt_range TK_NEW_EXEC                                          { ztParamEnd(0); }
  | TK_MODEL TK_PARAMETER TK_NAMEINT TK_VAR '=' expression  { ztParameter(0, 1, $4, $6); }
    opt_range TK_NEW_EXEC                                          { ztParamEnd(1); }
  | TK_DEVICE TK_PARAMETER TK_NAMEINT TK_VAR '=' expression { ztParameter(1, 1, $4, $6); }
    opt_range TK_NEW_EXEC                                          { ztParamEnd(1); }
  | TK_MODEL TK_PARAMETER TK_ALIAS TK_VAR TK_VAR TK_NEW_EXEC        { ztAlias(0, $4, $5); }
  | TK_DEVICE TK_PARAMETER TK_ALIAS TK_VAR TK_VAR TK_NEW_EXEC       { ztAlias(1, $4, $5); }
  ;

opt_range
  : %empty
  | TK_FROM expression ':' expression range_close             { ztParamRange($2, $4); }
  | TK_FROM expression ':' expression range_close exclusions  { ztParamRange($2, $4); ztParamExclude(); }
  ;

range_close
  : ']'
  | ')'
  ;

exclusions
  : exclusion
  | exclusions exclusion
  ;

exclusion
  : TK_EXCLUDE expression
  | TK_EXCLUDE expression ':' expression range_close
  ;

function_definition
  : TK_ANALFUNC TK_REAL TK_VAR TK_NEW_EXEC      { ztAnalogFuncStart(0, $3); }
    statements TK_ENDFUNC               { if (!ztFuncEnd(0, $3)) YYABORT; }
  | TK_ANALFUNC TK_NAMEINT TK_VAR TK_NEW_EXEC   { ztAnalogFuncStart(1, $3); }
    statements TK_ENDFUNC               { if (!ztFuncEnd(0, $3)) YYABORT; }
  | TK_CSOURFUNC TK_REAL TK_VAR TK_NEW_EXEC     { ztCsourFuncStart(0, $3); }
    statements TK_ENDFUNC               { if (!ztFuncEnd(1, $3)) YYABORT; }
  | TK_CSOURFUNC TK_NAMEINT TK_VAR TK_NEW_EXEC  { ztCsourFuncStart(1, $3); }
    statements TK_ENDFUNC               { if (!ztFuncEnd(1, $3)) YYABORT; }
  | TK_INITFUNC TK_VAR TK_NEW_EXEC              { if (!ztNodeFuncStart(0, $2)) YYABORT; }
    statements TK_ENDFUNC               { if (!ztFuncEnd(2, $2)) YYABORT; }
  | TK_LIMITFUNC TK_VAR TK_NEW_EXEC             { if (!ztNodeFuncStart(1, $2)) YYABORT; }
    statements TK_ENDFUNC               { if (!ztFuncEnd(3, $2)) YYABORT; }
  ;

/* ---- statements ---- */

statements
  : statement
  | statements statement
  ;

statement
  : comment_lines statement_body comment_lines
  | comment_lines statement_body
  | statement_body comment_lines
  | statement_body
  | TK_INITIAL_MODEL ')'        { ztInitialModel(); } statement_body
  ;

comment_lines
  : TK_COMMENT                  { ztStatementComment($1); }
  | comment_lines TK_COMMENT    { ztStatementComment($2); }
  ;

statement_body
  : simple_statement TK_NEW_EXEC        { ztSimpleStatement($1); }
  | TK_BEGIN ':' TK_VAR         { ztNamedBlockStart($3); }
    statements TK_END           { ztNamedBlockEnd(); }
  | TK_BEGIN                    { ztPlainBlockStart(); }
    statements TK_END           { ztPlainBlockEnd(); }
  | TK_IF expression ')'        { ztIf($2); }
    if_body                     { ZeltPrintLevel -= 3; }
  | TK_FOR                      { ztForStart(); }
    for_assign TK_NEW_EXEC              { ztForInit($3); }
    expression TK_NEW_EXEC              { ztForCond($6); }
    for_assign ')'              { ztForStep($9); }
    statement                   { ZeltPrintLevel -= 3; }
  | TK_WHILE expression ')'     { ztWhile($2); }
    statement                   { ZeltPrintLevel -= 3; }
  | TK_REPEAT count_expression ')' { ztRepeat($2); }
    statement                   { ztRepeatEnd(); }
  | TK_CASE expression ')'      { if (!ztCaseStart($2)) YYABORT; }
    case_items                  { ZeltPrintLevel -= 3; }
    TK_ENDCASE                  { ztCaseEnd(); }
  | TK_INPUT                    { ZeltPrintLevel = 1; }
    name_list TK_NEW_EXEC               { ztDeclPort(0, $3); }
  | TK_OUTPUT                   { ZeltPrintLevel = 1; }
    name_list TK_NEW_EXEC               { ztDeclPort(1, $3); }
  | TK_INOUT                    { ZeltPrintLevel = 1; }
    name_list TK_NEW_EXEC               { ztDeclPort(2, $3); }
  | TK_REAL name_list TK_NEW_EXEC       { ztDeclVar(0, $2); }
  | TK_NAMEINT name_list TK_NEW_EXEC    { ztDeclVar(1, $2); }
  | TK_GENVAR name_list TK_NEW_EXEC     { ztDeclGenvar($2); }
  | error TK_NEW_EXEC                   { yyerrok; ztRecoverInner(); }
  ;

if_body
  : statement TK_ELSE           { ztElse(); } statement
  | statement
  ;

for_assign
  : TK_VAR '=' expression       { $$ = ztForAssign($1, $3); }
  ;

case_items
  : case_item
  | case_items case_item
  ;

case_item
  : case_labels ':'             { ztCaseItem($1, 1); }
    statement                   { ZeltPrintLevel -= 3; }
  | case_labels ':'             { ztCaseItem($1, 0); }
  | TK_DEFAULT ':'              { ztCaseDefault(); }
    statement
  ;

case_labels
  : expression                  { $$ = ztCaseLabelFirst($1); }
  | case_labels ',' expression  { $$ = ztCaseLabelAdd($1, $3); }
  ;

simple_statement
  : TK_VAR '=' expression                         { $$ = ztAssign($1, $3); }
  | TK_V node_pair ')' TK_ASSIGN expression       { $$ = ztContribution($1, $2, $5, 1); }
  | TK_I node_pair ')' TK_ASSIGN expression       { $$ = ztContribution($1, $2, $5, 0); }
  | TK_FNCT arguments ')'                         { $$ = ztCallBuiltinStmt($1, $2); }
  | TK_ANALFUNC arguments ')'                     { $$ = ztCallStmt($1, $2); }
  | '`' TK_VAR                                    { $$ = ztMacroStmt($2); }
  | '`' TK_ANALFUNC arguments ')'                 { $$ = ztMacroCallStmt($2, $3); }
  ;

node_pair
  : TK_VAR                      { $$ = ztNodePair1($1); }
  | TK_VAR ',' TK_VAR           { $$ = ztNodePair2($1, $3); }
  ;

arguments
  : expression                  { $$ = ztArgsFirst($1); }
  | arguments ',' expression    { $$ = ztArgsAdd($1, $3); }
  ;

/* ---- expressions ---- */

expression
  : TK_INTEG                              { $$ = ztLiteral($1); }
  | TK_FLOAT                              { $$ = ztLiteral($1); }
  | TK_STRING                             { $$ = ztLiteral($1); }
  | TK_VAR                                { if (!ztExprName($1)) YYABORT; $$ = $1; }
  | expression '?' expression ':' expression { $$ = ztCond($1, $3, $5); }
  | TK_V node_pair ')'                    { $$ = ztVoltage($1, $2, 1); }
  | TK_I node_pair ')'                    { $$ = ztVoltage($1, $2, 0); }
  | TK_VPREV node_pair ')'                { $$ = ztVprev($1, $2); }
  | TK_FNCT arguments ')'                 { $$ = ztBuiltinCall($1, $2); }
  | TK_ANALFUNC arguments ')'             { $$ = ztModuleCall($1, $2); }
  | '`' TK_VAR                            { $$ = ztMacroUse($2); }
  | '`' TK_FNCT arguments ')'             { $$ = ztMacroCall($2, $3, 1); }
  | '`' TK_ANALFUNC arguments ')'         { $$ = ztMacroCall($2, $3, 0); }
  | expression TK_NE expression           { $$ = ztBinary($1, "!=", $3); }
  | expression TK_EQU expression          { $$ = ztBinary($1, "==", $3); }
  | expression TK_AND expression          { $$ = ztBinary($1, "&&", $3); }
  | expression TK_OR expression           { $$ = ztBinary($1, "||", $3); }
  | expression TK_LT expression           { $$ = ztBinary($1, "<", $3); }
  | expression TK_GT expression           { $$ = ztBinary($1, ">", $3); }
  | expression TK_LE expression           { $$ = ztBinary($1, "<=", $3); }
  | expression TK_GE expression           { $$ = ztBinary($1, ">=", $3); }
  | expression '+' expression             { $$ = ztBinary($1, "+", $3); }
  | expression '-' expression             { $$ = ztBinary($1, "-", $3); }
  | expression '*' expression             { $$ = ztBinary($1, "*", $3); }
  | expression '/' expression             { $$ = ztBinary($1, "/", $3); }
  | '-' expression %prec NEG              { $$ = ztNegate($2); }
  | expression TK_POW expression          { $$ = ztPow($1, $3); }
  | '(' expression ')'                    { $$ = ztParen($2); }
  ;

count_expression
  : TK_INTEG                                  { $$ = ztCountLiteral($1); }
  | TK_VAR                                    { $$ = ztCountLiteral($1); }
  | count_expression '+' count_expression     { $$ = ztCountBinary($1, "+", $3); }
  | count_expression '-' count_expression     { $$ = ztCountBinary($1, "-", $3); }
  | count_expression '*' count_expression     { $$ = ztCountBinary($1, "*", $3); }
  | count_expression '/' count_expression     { $$ = ztCountBinary($1, "/", $3); }
  | '-' count_expression %prec NEG            { $$ = ztCountNegate($2); }
  | '(' count_expression ')'                  { $$ = ztCountParen($2); }
  ;

%%

int zeltyyerror(const char* message) {
  return zeltReportSyntaxError(message, yytext);
}
