/*
 * Holds the French help text that parse_scan_args returns in a ScanStop for -h and --help. The
 * text is for display only: parsing is driven by the option table in scan_args.cpp, and the exit
 * codes come from the summary. A change to either needs a matching edit here.
 */
#include "scan/scan_args.hpp"

namespace quillstrand {

// Returns a view of a raw string literal, which has static storage, so the view stays valid for
// the life of the program. The raw literal keeps the line breaks and alignment exactly as written.
std::string_view scan_help_text() {
  return R"(quillstrand-scan — analyse de prompts en lot, hors ligne (mêmes règles que quillstrand --offline --guard)

USAGE
  quillstrand-scan [OPTIONS] [CHEMIN…]   fichiers, dossiers, ou - pour l'entrée standard
  Sans CHEMIN, l'entrée standard (si ce n'est pas un terminal).

ENTRÉES
  (défaut)              un fichier = un prompt ; un dossier = tous ses fichiers ordinaires,
                        récursivement (liens vers des dossiers non suivis, dossiers cachés ignorés)
      --jsonl           une ligne = un objet JSON ; lignes blanches ignorées
      --field NOM       champ du prompt (défaut : text, sinon prompt)
      --id NOM          champ de l'identifiant (défaut : id, sinon le numéro de ligne)
      --lines           une ligne = un prompt
      --hidden          parcourir aussi les dossiers cachés (.git, …)

ANALYSE
      --regles-origine  règles d'origine du site (avant le 10/10/2026), pour comparaison
      --etendu          anciennes règles étendues (remplacées par le détecteur v2 par défaut)
  -j, --jobs N          analyses en parallèle (défaut : nombre de cœurs)

SORTIE
      --format F        jsonl (défaut hors terminal) · text (défaut sur un terminal) · sarif
      --no-excerpts     aucun texte des prompts dans la sortie (extraits, fragments)
      --fail-on V       review (défaut) · block · never : verdicts qui font échouer
  -q, --quiet           ni résumé ni progression sur la sortie d'erreur
                        (le résumé va sur la sortie d'erreur, et aussi en fin de --format text)
  -h, --help            cette aide
  -V, --version

CODES DE SORTIE (le premier qui s'applique)
  20 un block, sauf --fail-on never
  10 un review, avec --fail-on review
   2 une entrée illisible ou invalide (comptée dans le résumé), ou une option invalide
   0 sinon · 130/143 interrompu (Ctrl-C / SIGTERM)
)";
}

}  // namespace quillstrand
