/* Included by lanvo.va: the preprocessor must find it beside the input. */
#define LANVO_INCLUDED 1
