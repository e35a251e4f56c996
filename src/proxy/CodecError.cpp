/*
 * Gives each codec error a fixed English description and sorts it into a broader failure cause.
 * Both functions are plain switches over the enumeration. DescribeCodecError returns string
 * literals with static storage, so callers may keep the pointer without owning or freeing it.
 */
#include "proxy/CodecError.h"

namespace ostiva {

const char* DescribeCodecError(CodecError error) {
    switch (error) {
        case CodecError::None:
            return "no error";
        // This text states the request's 4095-byte ceiling, while ReplyTooLarge below states 4096
        // for the reply header. The numbers live only in these literals.
        case CodecError::RequestTooLarge:
            return "the proxy request would exceed 4095 bytes";
        case CodecError::TextHasLineBreak:
            return "a header value contains a line break or a zero byte";
        case CodecError::CredentialsTooLong:
            return "the proxy user ID and password are too long";
        case CodecError::ReplyTooLarge:
            return "the proxy reply header exceeds 4096 bytes";
        case CodecError::ReplyHasNul:
            return "the proxy reply header contains a zero byte";
        case CodecError::StatusLineMalformed:
            return "the proxy reply has no status code";
        case CodecError::ContentLengthMalformed:
            return "the proxy reply has a bad Content-Length";
        case CodecError::ChallengeMissing:
            return "the proxy reply carries no challenge header";
        case CodecError::ChallengeUnterminated:
            return "the proxy challenge header has no line end";
        case CodecError::ChallengeTooLong:
            return "the proxy challenge exceeds 1023 bytes";
        case CodecError::SchemeTooLong:
            return "the proxy authentication scheme name is too long";
        // SchemeTooLong and SchemeUnknown both describe the reply's scheme name, but only
        // SchemeUnknown maps to SchemeNotOffered below.
        case CodecError::SchemeUnknown:
            return "the proxy asks for an unsupported authentication scheme";
        case CodecError::NtlmWordMissing:
            return "the proxy's NTLM challenge carries no token";
        case CodecError::NtlmWordTooLong:
            return "the proxy's NTLM challenge token is too long";
        case CodecError::NtlmNameTooLong:
            return "an NTLM domain, user or workstation name exceeds 32 characters";
        case CodecError::NtlmPasswordTooLong:
            return "the NTLM password exceeds 255 bytes";
        case CodecError::NtlmType2TooShort:
            return "the NTLM challenge message is too short";
        case CodecError::NtlmType2TooLong:
            return "the NTLM challenge message is too long";
        case CodecError::NtlmType2BadSignature:
            return "the NTLM challenge lacks the NTLMSSP signature";
        case CodecError::NtlmType2WrongType:
            return "the NTLM token is not a challenge message";
        case CodecError::DigestLineTooLong:
            return "the Digest challenge line exceeds 1023 bytes";
        case CodecError::DigestNotDigest:
            return "the challenge line is not a Digest challenge";
        case CodecError::DigestBadAlgorithm:
            return "the Digest challenge names an algorithm other than MD5";
        case CodecError::DigestNoRealm:
            return "the Digest challenge has no realm";
        case CodecError::DigestNoNonce:
            return "the Digest challenge has no nonce";
        case CodecError::DigestWordTooLong:
            return "a Digest directive exceeds 255 bytes";
        case CodecError::DigestUnterminatedQuote:
            return "a Digest directive value has no closing quote";
        case CodecError::DigestValueTooLong:
            return "a Digest directive value is too long";
        case CodecError::DigestHashTextTooLong:
            return "a Digest text to hash exceeds 511 bytes";
        case CodecError::SocksNameEmpty:
            return "the SOCKS target name is empty";
        case CodecError::SocksNameTooLong:
            return "the SOCKS target name has 64 bytes or more";
        case CodecError::SocksNameHasNul:
            return "the SOCKS target name contains a zero byte";
        case CodecError::SocksUserTooLong:
            return "the SOCKS user ID exceeds 255 bytes";
        case CodecError::SocksPasswordTooLong:
            return "the SOCKS password exceeds 255 bytes";
        case CodecError::NtlmTargetInfoOutOfBounds:
            return "the NTLM challenge's target information lies outside the message";
        case CodecError::NtlmTargetInfoMalformed:
            return "the NTLM challenge's target information is malformed";
        case CodecError::NegotiateWordMissing:
            return "the proxy's Negotiate challenge is malformed";
        case CodecError::NegotiateTokenTooLong:
            return "the proxy's Negotiate token is too long";
        case CodecError::NegotiateTokenMalformed:
            return "the proxy's Negotiate token is not Base64";
        case CodecError::SpnegoReplyMalformed:
            return "the proxy's Negotiate token is not a SPNEGO answer";
    }
    // Reached only for a value outside the listed enumerators, such as an integer cast to
    // CodecError.
    return "unknown error";
}

// Sorts errors by side. Limits on what the console would send map to RequestNotSendable, the
// oversized reply header to ReplyTooLarge, the unknown scheme to SchemeNotOffered, and every other
// reply error to ReplyMalformed.
FailureCause FailureCauseOf(CodecError error) {
    switch (error) {
        // None has no cause of its own, so it maps to the generic Failed.
        case CodecError::None:
            return FailureCause::Failed;
        // These concern the values the request is built from (names, credentials, hash text), not
        // the proxy's reply. That is why NtlmNameTooLong and DigestHashTextTooLong count here
        // while the other NTLM and Digest length errors do not.
        case CodecError::RequestTooLarge:
        case CodecError::TextHasLineBreak:
        case CodecError::CredentialsTooLong:
        case CodecError::NtlmNameTooLong:
        case CodecError::NtlmPasswordTooLong:
        case CodecError::DigestHashTextTooLong:
        case CodecError::SocksNameEmpty:
        case CodecError::SocksNameTooLong:
        case CodecError::SocksNameHasNul:
        case CodecError::SocksUserTooLong:
        case CodecError::SocksPasswordTooLong:
            return FailureCause::RequestNotSendable;
        // Only the whole-header limit maps here. ChallengeTooLong, DigestLineTooLong and the other
        // per-field limits fall to ReplyMalformed.
        case CodecError::ReplyTooLarge:
            return FailureCause::ReplyTooLarge;
        // SchemeTooLong is not grouped here and counts as a malformed reply.
        case CodecError::SchemeUnknown:
            return FailureCause::SchemeNotOffered;
        // Covers every remaining enumerator, including the NTLM, Digest, Negotiate and SPNEGO
        // parse errors, and any value outside the enumeration.
        default:
            return FailureCause::ReplyMalformed;
    }
}

}  // namespace ostiva
