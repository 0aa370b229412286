/* Grammar of the language the earlier first pass accepts. Every action runs
   when its rule is reduced and writes its text in source order; the actions
   themselves are in earlier_actions.cpp. */
%code requires {
#include "earlier.h"
}
%{
#include "earlier.h"
#include "earlier_actions.h"

/* The stacks start with room for 200 entries and grow up to 10000. */
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000

#define yyerror zeltyyerror
/* An action that ends the parse at once. */
#define ZELT_ABORT_CHECK() do { if (ZeltAbortParse) YYABORT; } while (0)
%}

%define api.value.type {struct szeltsymrec*}

%token TK_NEW_EXEC 258
%token TK_POW 259
%token TK_INTEG 260
%token TK_FLOAT 261
%token TK_VAR 262
%token TK_FNCT 263
%token TK_ANALFUNC 264
%token TK_ENDLINE 265
%token TK_STRING 266
%token TK_V 267
%token TK_I 268
%token TK_BRANCH 269
%token TK_INCLUDESTR 270
%token TK_INCLUDE 271
%token TK_DEFINE 272
%token TK_IFDEF 273
%token TK_ENDIF 274
%token TK_ELSEDEF 275
%token TK_MODULE 276
%token TK_ENDMODULE 277
%token TK_COMMENT 278
%token TK_BEGIN 279
%token TK_END 280
%token TK_ANALOG 281
%token TK_ENDFUNC 282
%token TK_INPUT 283
%token TK_OUTPUT 284
%token TK_INOUT 285
%token TK_ELECTRICAL 286
%token TK_REAL 287
%token TK_NAMEINT 288
%token TK_GENVAR 289
%token TK_IF 290
%token TK_ELSE 291
%token TK_MODEL 292
%token TK_DEVICE 293
%token TK_PARAMETER 294
%token TK_FOR 295
%token TK_CASE 296
%token TK_WHILE 297
%token TK_REPEAT 298
%token TK_ENDCASE 299
%token TK_DEFAULT 300
%token TK_FROM 301
%token TK_EXCLUDE 302
%token TK_ASSIGN 303
%token TK_NE 304
%token TK_EQU 305
%token TK_AND 306
%token TK_OR 307
%token TK_LT 308
%token TK_GT 309
%token TK_LE 310
%token TK_GE 311
%token NEG 312

%left '?' ':'
%left TK_NE TK_EQU TK_AND TK_OR TK_LT TK_GT TK_LE TK_GE
%left '-' '+'
%left '*' '/'
%precedence NEG
%right TK_POW

/* The three places of the grammar that admit two parses, each settled by
   the engine's default (see the notes at the rules): trailing comments of
   a statement, the else of nested ifs, and a case label without statement. */



%start items

%%

items
  : %empty
  | items item
  ;

varlists
  : TK_VAR                      { actVarlistFirst($1); }
  | varlists ',' TK_VAR         { actVarlistNext($1, $3); }
  ;

item
  : TK_NEW_EXEC
  | TK_COMMENT                  { actComment(true); }
  | TK_INCLUDE TK_INCLUDESTR    { actInclude(); }
  | TK_IFDEF TK_VAR             { actIfdef($2); }
  | TK_ELSEDEF                  { actElsedef(); }
  | TK_ENDIF                    { actEndif(); }
  | TK_DEFINE TK_VAR { actDefineName($2); } restof_def_var_lines
                                { actDefineEnd(0); }
  | TK_DEFINE TK_FNCT varlists ')' { actDefineHead($2, $3, true); } restof_def_var_lines
                                { actDefineEnd(1); }
  | TK_DEFINE TK_ANALFUNC varlists ')' { actDefineHead($2, $3, false); } restof_def_var_lines
                                { actDefineEnd(2); }
  | TK_MODULE TK_ANALFUNC varlists ')' TK_NEW_EXEC { actModuleHead($2, $3); }
    module_items { actModuleItemsDone($7); }
    TK_ANALOG { actAnalogStart(); ZELT_ABORT_CHECK(); }
    nlinexp { actAnalogDone($11); }
    TK_ENDMODULE                { actModuleEnd(); }
  | error TK_NEW_EXEC           { yyerrok; }
  ;

restof_def_var_lines
  : exp TK_ENDLINE              { actDefineExpBody($1); }
  | NDEFlev_3_lines TK_ENDLINE  { actDefineStatementBody($1); }
  ;

module_item
  : TK_NEW_EXEC
  | TK_COMMENT                  { actComment(true); }
  | TK_ANALFUNC TK_REAL TK_VAR TK_NEW_EXEC { actFunctionHead($3, 0); }
    nlinexps TK_ENDFUNC         { actFunctionEnd(); ZELT_ABORT_CHECK(); }
  | TK_ANALFUNC TK_NAMEINT TK_VAR TK_NEW_EXEC { actFunctionHead($3, 1); }
    nlinexps TK_ENDFUNC         { actFunctionEnd(); ZELT_ABORT_CHECK(); }
  | TK_INPUT varlists TK_NEW_EXEC      { actModuleDirection($2, TK_INPUT); }
  | TK_OUTPUT varlists TK_NEW_EXEC     { actModuleDirection($2, TK_OUTPUT); }
  | TK_INOUT varlists TK_NEW_EXEC      { actModuleDirection($2, TK_INOUT); }
  | TK_ELECTRICAL varlists TK_NEW_EXEC { actElectrical($2); }
  | TK_REAL varlists TK_NEW_EXEC       { actModuleVariable($2, TK_REAL); }
  | TK_NAMEINT varlists TK_NEW_EXEC    { actModuleVariable($2, TK_NAMEINT); }
  | TK_GENVAR varlists TK_NEW_EXEC     { actModuleVariable($2, TK_GENVAR); }
  | TK_BRANCH branchs ')' TK_VAR TK_NEW_EXEC { actBranchDeclaration($2, $4); }
  | TK_MODEL TK_PARAMETER TK_REAL TK_VAR '=' exp { actParameter($4, $6, 0, 0); }
    param_range TK_NEW_EXEC     { actParameterEnd($4, $6, 0); }
  | TK_DEVICE TK_PARAMETER TK_REAL TK_VAR '=' exp { actParameter($4, $6, 1, 0); }
    param_range TK_NEW_EXEC     { actParameterEnd($4, $6, 0); }
  | TK_MODEL TK_PARAMETER TK_NAMEINT TK_VAR '=' exp { actParameter($4, $6, 0, 1); }
    param_range TK_NEW_EXEC     { actParameterEnd($4, $6, 1); }
  | TK_DEVICE TK_PARAMETER TK_NAMEINT TK_VAR '=' exp { actParameter($4, $6, 1, 1); }
    param_range TK_NEW_EXEC     { actParameterEnd($4, $6, 1); }
  | error TK_NEW_EXEC           { yyerrok; }
  ;

range_close
  : ']'
  | ')'
  ;

exclude_list
  : TK_EXCLUDE exp
  | TK_EXCLUDE exp ':' exp range_close
  | exclude_list TK_EXCLUDE exp
  | exclude_list TK_EXCLUDE exp ':' exp range_close
  ;

param_range
  : %empty
  | TK_FROM exp ':' exp range_close              { actRange($2, $4, false); }
  | TK_FROM exp ':' exp range_close exclude_list { actRange($2, $4, true); }
  ;

module_items
  : module_item
  | module_items module_item
  ;

/* A comment after a statement extends that statement's trailing comments
   (the engine shifts it). */
comments
  : TK_COMMENT                  { actStatementComment(); }
  | comments TK_COMMENT         { actStatementComment(); }
  ;

nlinexp
  : comments statement comments
  | comments statement
  | statement comments
  | statement
  ;

nlinexps
  : nlinexp
  | nlinexps nlinexp
  ;

statement
  : TK_INPUT { actDirectionStart(TK_INPUT); } varlists TK_NEW_EXEC
                                { actDirection($3, TK_INPUT); }
  | TK_OUTPUT { actDirectionStart(TK_OUTPUT); } varlists TK_NEW_EXEC
                                { actDirection($3, TK_OUTPUT); }
  | TK_INOUT { actDirectionStart(TK_INOUT); } varlists TK_NEW_EXEC
                                { actDirection($3, TK_INOUT); }
  | TK_REAL varlists TK_NEW_EXEC    { actLocalReal($2); }
  | TK_NAMEINT varlists TK_NEW_EXEC { actLocalInteger($2); }
  | TK_GENVAR varlists TK_NEW_EXEC  { actLocalGenvar($2); }
  | linexp TK_NEW_EXEC          { actSimpleStatement($1); }
  | TK_BEGIN ':' TK_VAR { actNamedBegin(); } nlinexps TK_END
                                { actNamedEnd($3); }
  | TK_BEGIN { actBegin(); } nlinexps TK_END
                                { actEnd($3); }
  | TK_IF exp ')' { actIfCond($2); } if_rest
                                { actIfEnd(); }
  | TK_FOR { actForStart(); } forlinexp TK_NEW_EXEC { actForInit($3); }
    exp TK_NEW_EXEC { actForCond($6); } forlinexp ')' { actForStep($9); }
    nlinexp                     { actForEnd($12); }
  | TK_WHILE exp ')' { actWhileCond($2); } nlinexp
                                { actWhileEnd($5); }
  | TK_REPEAT repeat_exp ')' { actRepeatCount($2); } nlinexp
                                { actRepeatEnd($5); }
  | TK_CASE exp ')' { actCaseExpr($2); } case_lines { actCaseItemsDone(); } TK_ENDCASE
                                { actCaseClose(); }
  | error TK_NEW_EXEC           { yyerrok; }
  ;

forlinexp
  : TK_VAR '=' exp              { actForAssign($1, $3); }
  ;

case_lines
  : case_line
  | case_lines case_line
  ;

/* After the colon of a label, a token that can begin a statement begins the
   labelled statement (the engine reduces the marker of the first form). */
case_line
  : parcases ':' { actCaseLabel($1, false); } nlinexp
                                { actCaseLabelEnd($4); }
  | parcases ':'                { actCaseLabel($1, true); }
  | TK_DEFAULT ':' { actDefaultLabel(); } nlinexp
                                { actDefaultEnd($4); }
  ;

parcases
  : exp                         { actParcaseFirst($1); }
  | parcases ',' exp            { actParcaseNext($1, $3); }
  ;

/* An else belongs to the innermost open if (the engine shifts it). */
if_rest
  : nlinexp TK_ELSE { actElse($1); } nlinexp
                                { actIfRestElse($4); }
  | nlinexp                     { actIfRest($1); }
  ;

NDEFlev_3_lines
  : nlinexp
  | '(' NDEFlev_3_lines ')'     { $$ = actDefineParens($2); }
  | NDEFlev_3_lines nlinexp
  ;

params
  : exp                         { actParamsFirst($1); }
  | params ',' exp              { actParamsNext($1, $3); }
  ;

branchs
  : TK_VAR                      { actBranchSingle($1); }
  | TK_VAR ',' TK_VAR           { actBranchPair($1, $3); }
  ;

linexp
  : TK_VAR '=' exp                  { actAssign($1, $3); }
  | TK_V branchs ')' TK_ASSIGN exp  { actContribution($1, $2, $5, TK_V); }
  | TK_I branchs ')' TK_ASSIGN exp  { actContribution($1, $2, $5, TK_I); }
  | TK_FNCT params ')'              { actCallStatement($1, $2); }
  | TK_ANALFUNC params ')'          { actAnalogCall($1, $2, true); ZELT_ABORT_CHECK(); }
  | '`' TK_VAR                      { $$ = actMacroStatement($2); }
  | '`' TK_ANALFUNC params ')'      { $$ = actMacroCall($$, $2, $3, 4); }
  ;

exp
  : TK_INTEG                    { actLiteral($1, TK_INTEG, "TK_INTEG"); }
  | TK_FLOAT                    { actLiteral($1, TK_FLOAT, "TK_FLOAT"); }
  | TK_STRING                   { actLiteral($1, TK_STRING, "TK_STRING"); }
  | TK_VAR                      { actName($1); }
  | exp '?' exp ':' exp         { actConditional($1, $3, $5); }
  | TK_V branchs ')'            { actAccess($1, $2, TK_V); }
  | TK_I branchs ')'            { actAccess($1, $2, TK_I); }
  | TK_FNCT params ')'          { actCallExpression($1, $2); ZELT_ABORT_CHECK(); }
  | TK_ANALFUNC params ')'      { actAnalogCall($1, $2, false); }
  | '`' TK_VAR                  { $$ = actMacroExpression($2); }
  | '`' TK_FNCT params ')'      { $$ = actMacroCall($$, $2, $3, 14); }
  | '`' TK_ANALFUNC params ')'  { $$ = actMacroCall($$, $2, $3, 15); }
  | exp TK_NE exp               { actCompare($1, $3, "!="); }
  | exp TK_EQU exp              { actCompare($1, $3, "=="); }
  | exp TK_AND exp              { actCompare($1, $3, "&&"); }
  | exp TK_OR exp               { actCompare($1, $3, "||"); }
  | exp TK_LT exp               { actCompare($1, $3, "<"); }
  | exp TK_GT exp               { actCompare($1, $3, ">"); }
  | exp TK_LE exp               { actCompare($1, $3, "<="); }
  | exp TK_GE exp               { actCompare($1, $3, ">="); }
  | exp '+' exp                 { actArith($1, $3, '+'); }
  | exp '-' exp                 { actArith($1, $3, '-'); }
  | exp '*' exp                 { actArith($1, $3, '*'); }
  | exp '/' exp                 { actArith($1, $3, '/'); }
  | '-' exp %prec NEG           { $$ = actNegate($$, $2, false); }
  | exp TK_POW exp              { actPower($1, $3); }
  | '(' exp ')'                 { $$ = actParens($$, $2, false); }
  ;

repeat_exp
  : TK_INTEG                    { actLiteral($1, TK_INTEG, "TK_INTEG"); }
  | TK_VAR                      { actRepeatName($1); }
  | repeat_exp '+' repeat_exp   { actRepeatArith($1, $3, '+'); }
  | repeat_exp '-' repeat_exp   { actRepeatArith($1, $3, '-'); }
  | repeat_exp '*' repeat_exp   { actRepeatArith($1, $3, '*'); }
  | repeat_exp '/' repeat_exp   { actRepeatArith($1, $3, '/'); }
  | '-' repeat_exp %prec NEG    { $$ = actNegate($$, $2, true); }
  | '(' repeat_exp ')'          { $$ = actParens($$, $2, true); }
  ;

%%
