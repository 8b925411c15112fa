/* Forced into the asn1c runtime: its debug hook discards its arguments instead of formatting them. */
#define ASN_DEBUG(...) ((void)0)
