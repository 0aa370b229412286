/* C text for the preprocessor of the chain */
#define EARLIER_H 1
