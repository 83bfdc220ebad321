# What this system's apt says, for the scripts that source this file
# (tools/deps, tools/deb-profiles, tools/check-deb, tools/check-releases).
# POSIX shell, so that sh and bash scripts share it.

# The first of the packages PACKAGE... that apt offers here, that is, that
# has a candidate version; prints nothing when none has.
offered ()
{
  for offered_p in "$@"; do
    offered_c=$(apt-cache policy "$offered_p" 2>/dev/null | sed -n 's/^ *Candidate: //p')
    if [ -n "$offered_c" ] && [ "$offered_c" != "(none)" ]; then
      echo "$offered_p"
      return 0
    fi
  done
  return 0
}

# The Debian mirror that this system's apt takes this release from, for
# the minimal systems that mmdebstrap, piuparts and sbuild make: the site
# of the first index that the sources name for this release's codename
# (the security suite has a codename of its own).  Prints nothing, and
# fails, when there is none.
mirror ()
{
  apt-get indextargets --format '$(SITE)' \
    "Release: $(. /etc/os-release && echo "$VERSION_CODENAME")" 'Identifier: Packages' \
    | head -n 1 | grep .
}
