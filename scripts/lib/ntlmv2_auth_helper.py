#!/usr/bin/python3
"""An NTLM authenticator for squid that speaks NTLMv2 only.

squid runs it as a stateful helper: "YR [type1]" asks for a challenge, which
goes back as "TT <type2>"; "KK <type3>" is the answer, accepted with
"AF <user>" or refused with "NA <reason>". The challenge carries target
information (NetBIOS domain and computer, a timestamp), and the answer is
checked with python3-impacket's NTLM functions, independently of the
console's own code: NTOWFv2 of the known user and password, the NTProofStr
over the server challenge and the client's blob, the blob's target
information as sent, a blob time near the challenge's timestamp, and the
LMv2 response. An NTLMv1 answer is refused.

Usage: ntlmv2_auth_helper.py PASSWORD_FILE   (one line "user:password")
"""
import base64
import os
import struct
import sys
import time

from impacket import ntlm

FLAGS = (ntlm.NTLMSSP_NEGOTIATE_UNICODE | ntlm.NTLMSSP_REQUEST_TARGET |
         ntlm.NTLMSSP_NEGOTIATE_NTLM | ntlm.NTLMSSP_NEGOTIATE_ALWAYS_SIGN |
         ntlm.NTLMSSP_NEGOTIATE_EXTENDED_SESSIONSECURITY |
         ntlm.NTLMSSP_NEGOTIATE_TARGET_INFO | ntlm.NTLMSSP_TARGET_TYPE_DOMAIN)
DOMAIN = "OSTIVA"


def av_pair(av_id, value):
    return struct.pack("<HH", av_id, len(value)) + value


def make_challenge(server_challenge):
    filetime = int((time.time() + 11644473600) * 10000000)
    target_info = (av_pair(ntlm.NTLMSSP_AV_DOMAINNAME, DOMAIN.encode("utf-16le")) +
                   av_pair(ntlm.NTLMSSP_AV_HOSTNAME, b"P\0R\0O\0X\0Y\0") +
                   av_pair(ntlm.NTLMSSP_AV_TIME, struct.pack("<Q", filetime)) +
                   av_pair(ntlm.NTLMSSP_AV_EOL, b""))
    name = DOMAIN.encode("utf-16le")
    header = 48
    message = (b"NTLMSSP\0" + struct.pack("<I", 2) +
               struct.pack("<HHI", len(name), len(name), header) +
               struct.pack("<I", FLAGS) + server_challenge + b"\0" * 8 +
               struct.pack("<HHI", len(target_info), len(target_info), header + len(name)))
    return message + name + target_info, target_info


def target_info_time(target_info):
    """The 8 bytes of the MsvAvTimestamp pair of our own target information."""
    at = 0
    while at + 4 <= len(target_info):
        av_id, length = struct.unpack_from("<HH", target_info, at)
        if av_id == ntlm.NTLMSSP_AV_TIME:
            return target_info[at + 4:at + 4 + length]
        at += 4 + length
    return b""


def field(message, at):
    length, _, offset = struct.unpack_from("<HHI", message, at)
    if offset + length > len(message):
        raise ValueError("field outside the message")
    return message[offset:offset + length]


def check_answer(message, server_challenge, target_info, user, password):
    """The user name when the Type 3 proves the password, else None."""
    if message[:8] != b"NTLMSSP\0" or struct.unpack_from("<I", message, 8)[0] != 3:
        return None, "not an authenticate message"
    lm_response = field(message, 12)
    nt_response = field(message, 20)
    domain = field(message, 28).decode("utf-16le")
    name = field(message, 36).decode("utf-16le")
    if len(nt_response) <= 24:
        return None, "NTLMv1 refused"
    if name.lower() != user.lower():
        return None, "unknown user"
    proof, blob = nt_response[:16], nt_response[16:]
    if blob[:2] != b"\x01\x01" or blob[28:28 + len(target_info)] != target_info:
        return None, "the blob does not carry the challenge's target information"
    # The blob's time within five minutes of the challenge's timestamp (the
    # clients may take either, as a server checks only the skew).
    sent = struct.unpack("<Q", target_info_time(target_info))[0]
    if abs(struct.unpack_from("<Q", blob, 8)[0] - sent) > 5 * 60 * 10000000:
        return None, "the blob's time is off the challenge's by over five minutes"
    key = ntlm.NTOWFv2(name, password, domain)
    if ntlm.hmac_md5(key, server_challenge + blob) != proof:
        return None, "wrong NTProofStr"
    client_challenge = blob[16:24]
    if lm_response != ntlm.hmac_md5(key, server_challenge + client_challenge) + client_challenge:
        return None, "wrong LMv2 response"
    return name, None


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        user, password = f.readline().rstrip("\n").split(":", 1)
    server_challenge = target_info = None
    for line in sys.stdin:
        words = line.split()
        reply = "BH unknown request"
        try:
            if words and words[0] == "YR":
                server_challenge = os.urandom(8)
                message, target_info = make_challenge(server_challenge)
                reply = "TT " + base64.b64encode(message).decode()
            elif len(words) >= 2 and words[0] == "KK" and server_challenge:
                accepted, why = check_answer(base64.b64decode(words[1]), server_challenge,
                                             target_info, user, password)
                reply = "AF " + accepted if accepted else "NA " + why
                server_challenge = None
        except (ValueError, UnicodeDecodeError, struct.error) as error:
            reply = "NA " + str(error).replace("\n", " ")
        sys.stdout.write(reply + "\n")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
