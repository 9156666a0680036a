// How much each syllable is used, as a weight for the fit.
#include "jamofont/fit/syllable_use.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <string_view>

namespace syllable_use {
namespace {

// The 1,024 syllables most used in the Korean translations of the messages
// of Debian 12's programs (the 76 gettext catalogues of a development
// machine: 570,216 syllables of 1,070 kinds), most used first, ties in code
// point order; tools/make_syllable_use_table.py counts them.  Messages are
// what a bitmap font most often shows, and their syllables are much those
// of any Korean prose: 이, 다, 의, 는, 에.
constexpr std::string_view ranked =
    "이다니지을에수는습로를하자의가스시없어일정기리서합트용파음사인할"
    "한은문오위아있않그터션대프상드제보크으표만부름값치함해모입형바작"
    "경고옵되실데된소패전도나력중행명라면여식버설키블업요성디비테적변"
    "열개세들구과못메조목레호동거야장록미출타마화글잘선우번류령내원단"
    "료브필체포환태코추래유연색했렉현주간너복무재분커와본공반르최항계"
    "러베읽안택더확때십결당또었려른방능알줄페진참임저점두절속각준것카"
    "클접생예텍백쪽국랜검새럼든처끝게플신영템법운덱초종칼건매증퍼링발"
    "았산티배축쓰올활같집램밋숫찾됨림져렬역딩범폰까젯삭향널근릴토통언"
    "권규됩관닙룹직쓸꼴째립허루맞및불턴꾸길따순병격양젝볼석창별외압약"
    "존헤청슬릭롤말뒤받컨막완투후뉴런콘셀남폴붙잭케암픽히피많될심네노"
    "듈쿼힌움차높돌왼셋편누린금폭충컬며웨취캐닌밀칙냅셸독빠교평잠란꿀"
    "울등뷰졌께맵살특닫쇄강빈큰앞채회족콜효듭넘감벗켓닝갈워응떤날달핑"
    "님침탭락벨엔묶춤급났윈랑싱먼손슈퀀틴롯긴뜀략팝델넣덮년므견곽깁짜"
    "객릅윤겠련큼섬씁율탈갑낼술질푸덤혹웃꿈량맥칠첫람랍벤릿쿠납논짐캘"
    "핸귀깃월획책첨머측탄섹틀맨봉잡괄짝컴롬애탐꿉북엘큽센좌롭룰갯송옴"
    "즈액옛핀난론맷물렇골놓칭뀌앵온답률판옮줍황겟깅럭멀민악곡멈빌숨줌"
    "팔끊륨징횟늘몇탬깊칸튜겹풀홈덴랫혼밍박썬학둘밖쳐총눌웁짧팅느셰렸"
    "빼김벡얼킨닥럽삽쉼균톡폼끄멤밑겨낮천쌍휴갱극몽떼망멘묵써웹짓콤군"
    "뛰왕즘킹걸몬얻큐탤냐몰쉘잉헝냄눈던벳즉끌뜁렌룩봅뀐켜킷펴넷닉였춥"
    "꺼좋츠텐험냈덜떻랩룬잔죽튼흐랙왔칩낸둡렀찬층캔킬팩곳깨떠뢰빨톱펜"
    "득쉬앙콩킴탕끔샷슨쓴톰틸홀례슷승곤벵샤윗촉친닛씀짙품갖곱굵깔꼭녹"
    "뿐엄튀깝끕렛셈셔억춘텔긺넓듬뜻솔씨씩얄잃젠착첩킵갔깜꿔뒷럴밝삼샘"
    "얕엇왑춰팁힐끼닐떨뽑셜엽픈흠담묘뺀섞얇옆익츄캡콥퓨겼듦뜨맴멧밴벌"
    "섭얀좀좁털팡펙협희광뀜딘딸밈쉽썼엑웠캄콰탑혔깥눕빅뺄샨쇼앤앨앱왈"
    "쨌켈퀴틱헨괴낡덧됐멕솜싶잇찰척툼팬홍휘흑꾼뀝냥념놔눅똑띄빛첸펀핵"
    "혀흔힙꿨듯딕뛸럿믹밤봄붓빙쌓앰엉웰죄쪼쳤캣켬펠퓌핏겁굴넥뉘둔딱떄"
    "뭔뮤뮬샌싸싼옥툴펌폐풋헬괌낭냉넌뇨늄둠둥둬딜렘멋빗쁘쐐엠육졸쥴촐"
    "켰탁톤펄풍혈흉힘갸곧궈긍껐꼬끈끗늦듀랴렙롱묻뭄믿벰뺍쁜쉐옹왜잊젼"
    "쨰찮췄캬컷켭퀘퀵틈겉괜귈꽉뀔놀눔돈돋뚬먀멎밸벼벽봇뷔빡쁨삐섯셉셧"
    "셨숙숲엣옌욕욤욱윽좡쥬즐찍철촨켄쿡탱텝튈팜퍽펭푼헀헴홑훅훼휠흰갤"
    "겪괘굳굽궐궜긋깐껍껴꽂꽤낌낙냔녕놈농눗늬닻댓댜덩뎀듐딧딪땐떡뗄뚜"
    "뚱뜹랄렐렴렵렷룸룻륭맹몫몸뭘밉밧뱃뱅봐뺐뻗뼈뿌뿔샀샬샵샹섰셕쇠씌";

// By rank, about the logarithm of use: the most used weighs 11, the next
// two 10, the next four 9, and so on down to 2; the rest 1.
std::array<unsigned, composition::syllable_count> make_weights()
{
    std::array<unsigned, composition::syllable_count> weights;
    weights.fill(1);
    unsigned rank = 0;
    // Each syllable is three bytes of UTF-8: 1110xxxx 10xxxxxx 10xxxxxx.
    for (std::size_t i = 0; i + 3 <= ranked.size(); i += 3, ++rank) {
        const unsigned code = (unsigned(ranked[i]) & 0x0F) << 12 |
                              (unsigned(ranked[i + 1]) & 0x3F) << 6 |
                              (unsigned(ranked[i + 2]) & 0x3F);
        const int weight = 12 - std::bit_width(rank + 1);
        weights[code - composition::first_syllable] = unsigned(std::max(weight, 1));
    }
    return weights;
}

}  // namespace

unsigned weight(std::size_t syllable)
{
    static const std::array<unsigned, composition::syllable_count> weights = make_weights();
    return weights[syllable];
}

}  // namespace syllable_use
