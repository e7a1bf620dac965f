-- delete_my_account erases everything of the caller, in every table, and nothing of anyone else.
begin;
select plan(38);

select tests.create_member('olga') as olga \gset
select tests.create_member('paul') as paul \gset
select tests.fill_account(:'olga');
select tests.fill_account(:'paul');
select tests.befriend(:'olga', :'paul');

select cmp_ok(tests.rows_owned(table_name, :'olga'), '>=', 1::bigint, 'olga has rows in ' || table_name)
from tests.row_owners;
create temporary table paul_before as
select table_name, tests.rows_owned(table_name, :'paul') as n from tests.row_owners;

select tests.act_as(:'olga');
select lives_ok('select public.delete_my_account()', 'olga deletes her account');
reset role;

select is(tests.rows_owned(table_name, :'olga'), 0::bigint, 'nothing of olga is left in ' || table_name)
from tests.row_owners;
select is((select count(*) from auth.users where id = :'olga'), 0::bigint, 'her sign-in is gone');
select is(tests.rows_owned(table_name, :'paul'), n - case table_name when 'friendships' then 1 else 0 end,
  'paul keeps all his rows in ' || table_name || ' but the friendship with olga')
from paul_before;

select * from finish();
rollback;
