# Writes the page's service worker from its template: the list of the page's
# files and a release name, the first 16 hex digits of a digest of them all.
#   cmake -DPAGE_DIR=DIR -DPAGE_FILES=a,b,c -DTEMPLATE=FILE -P service_worker.cmake
string(REPLACE "," ";" PAGE_FILES "${PAGE_FILES}")
set(digests "")
foreach(file IN LISTS PAGE_FILES)
  file(SHA256 ${PAGE_DIR}/${file} digest)
  string(APPEND digests "${file} ${digest}\n")
endforeach()
string(SHA256 release "${digests}")
string(SUBSTRING ${release} 0 16 KALVENDO_PAGE_VERSION)
list(JOIN PAGE_FILES "," KALVENDO_PAGE_FILES)
configure_file(${TEMPLATE} ${PAGE_DIR}/kalvendo-sw.js @ONLY)
